// SPDX-License-Identifier: GPL-3.0-or-later
// The information page's builder: the server's bytes to a bounded document, on the caller's
// thread.
#include "InfoPage.h"

#include <QTest>

#include <functional>

using namespace InfoPage;

namespace {

// Feeds HTML, plain text and unusable replies to fromReply and checks the document that comes
// back, without a window. Survey walks a finished document once and totals its text, links and
// sizes, so that the tests can compare plain numbers with the caps that InfoPage declares. A
// function ending in _data supplies the rows, and the test of the same name runs once for each.
// Where there is nothing to show, or the work is stopped, an empty optional is expected.
QByteArray repeated(const QByteArray& piece, int times) {
    return piece.repeated(times);
}

// What a document holds, gathered over every paragraph, in tables too.
struct Survey {
    QString text;  // paragraphs one a line
    // Characters of the spans alone; the newlines that add() puts after paragraphs in `text` are
    // not counted.
    qsizetype characters = 0;
    int paragraphs = 0;
    qsizetype longestParagraph = 0;
    int lineBreaks = 0;
    int spans = 0;
    int maxIndent = 0;
    int maxWord = 0;  // longest run that has no place to break
    int tables = 0;
    int maxRows = 0;
    int maxColumns = 0;
    QStringList links;
    bool bold = false;
    bool italic = false;
    bool control = false;

    explicit Survey(const Document& document) {
        for (const Block& block : document.blocks) {
            if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
                add(*paragraph);
                continue;
            }
            // A block that is no paragraph is taken for a table; std::get would throw if it held a
            // third kind.
            const Table& table = std::get<Table>(block);
            ++tables;
            maxRows = std::max(maxRows, static_cast<int>(table.rows.size()));
            maxColumns = std::max(maxColumns, table.columns);
            for (const std::vector<Cell>& row : table.rows)
                for (const Cell& cell : row)
                    for (const Paragraph& paragraph : cell.paragraphs)
                        add(paragraph);
        }
    }

    void add(const Paragraph& paragraph) {
        ++paragraphs;
        maxIndent = std::max(maxIndent, paragraph.indent);
        // A word is counted across span boundaries, since a change of style offers no place to
        // break, but starts afresh with each paragraph.
        int word = 0;
        // Taken from the document's own length field, not from the spans counted below.
        longestParagraph = std::max(longestParagraph, paragraph.length);
        for (const Span& span : paragraph.spans) {
            ++spans;
            characters += span.text.size();
            lineBreaks += span.text.count(QChar::LineSeparator);
            text += span.text;
            if (!span.link.isEmpty())
                links.append(span.link);
            bold = bold || span.bold;
            italic = italic || span.italic;
            for (const QChar c : span.text) {
                // For "ab cd" the run goes 1, 2, 0, 1, 2, so the longest is 2.
                const bool breaks = c == u' ' || c == QChar::LineSeparator || c == kWordBreak;
                word = breaks ? 0 : word + 1;
                maxWord = std::max(maxWord, word);
                // A plain newline counts as a control character too, because a line break in a
                // document is U+2028.
                control = control || (c < u' ' && c != QChar::LineSeparator);
            }
        }
        text += u'\n';
    }
};

// The caps, not the time limit, are under test here: the time is left ample, so that a slow
// machine or a sanitizer builds every page.
constexpr std::chrono::seconds kAmpleTime{60};

std::optional<Document> html(const QByteArray& page) {
    // The empty stop token can never ask for a stop, so only the time limit could end the build
    // early.
    return fromReply(page, QStringLiteral("text/html"), {}, kAmpleTime);
}

}  // namespace

class InfoPageTest : public QObject {
    Q_OBJECT

private slots:
    // Several list items, cells and rows here have no closing tag, so the expected shape also
    // depends on the parser closing them.
    void aNormalPageKeepsItsShape() {
        const auto page = html(
            "<html><head><title>Hidden title</title><style>p{color:red}</style>"
            "<script>document.write('hidden script')</script></head><body>"
            "<h2>News</h2><p>Version <b>2</b> is <i>out</i>: <a href=\"/download\">get it</a>"
            "</p><ul><li>faster<li>smaller</ul><ol><li>first</ol>"
            "<blockquote>quoted</blockquote>"
            "<table><tr><th>Name<td>Value</tr><tr><td>a<td>b</table>"
            "<p>An <img src=\"/usr/share/pixmaps/debian-logo.png\" alt=\"image\"> here<br>"
            "and a line</p><svg><text>hidden drawing</text></svg></body></html>");
        QVERIFY(page);
        const Survey survey(*page);
        // "Version 2 is out: get it" runs over plain, bold, italic and link text, so it is found
        // only if the spaces between the spans survive. The image appears as its alternative text.
        for (const char* shown : {"News", "Version 2 is out: get it", "faster", "smaller", "first",
                                  "quoted", "Name", "Value", "An image here"})
            QVERIFY2(survey.text.contains(QLatin1String(shown)), shown);
        // A <br> stays inside its paragraph as U+2028 instead of starting a new one.
        QVERIFY(survey.text.contains(u"here\u2028and a line"));
        for (const char* hidden : {"Hidden title", "color", "hidden script", "hidden drawing"})
            QVERIFY2(!survey.text.contains(QLatin1String(hidden)), hidden);
        // The link is kept relative, as the page wrote it.
        QCOMPARE(survey.links, QStringList{QStringLiteral("/download")});
        QVERIFY(survey.bold && survey.italic);
        QCOMPARE(survey.tables, 1);
        QCOMPARE(survey.maxRows, 2);
        QCOMPARE(survey.maxColumns, 2);
        QVERIFY(!page->cut);

        // One entry for each list, not for each item, in the order of the page.
        QCOMPARE(page->lists.size(), std::size_t(2));
        QCOMPARE(page->lists[0].ordered, false);
        QCOMPARE(page->lists[1].ordered, true);
        const auto& heading = std::get<Paragraph>(page->blocks.front());
        QCOMPARE(heading.heading, 2);
    }

    void plainTextIsTextAsTyped() {
        const auto page = fromReply("<b>as typed</b>\n  second line", QStringLiteral("text/plain"),
                                    {}, kAmpleTime);
        QVERIFY(page);
        // The tags appear literally, the newline becomes a line separator within one paragraph and
        // the two leading spaces survive. The final newline is the one Survey adds.
        QCOMPARE(Survey(*page).text, QStringLiteral("<b>as typed</b>\u2028  second line\n"));
    }

    // Each row gives a page, a piece of text that must still be shown and the exact number of
    // tables that must remain.
    void everyPageIsCut_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<int>("tables");

        // One table remains of 5000, yet the text at the very bottom must survive.
        QTest::newRow("tables nested 5000 deep") << repeated("<table><tr><td>", 5000) + "deep"
                                                 << "text/html"
                                                 << "deep" << 1;
        QTest::newRow("a 1 MB word") << QByteArray(1'000'000, 'x') << "text/html"
                                     << "xxxx" << 0;
        // The bytes run from 0x80 to 0xbf over and over: UTF-8 continuation bytes without a lead
        // byte, so U+FFFD is expected in their place.
        QByteArray invalid(512 * 1024, '\0');
        for (qsizetype i = 0; i < invalid.size(); ++i)
            invalid[i] = static_cast<char>(0x80 | (i % 64));
        QTest::newRow("512 KiB of invalid UTF-8")
            << invalid << "text/html; charset=utf-8" << QStringLiteral("\ufffd") << 0;
        QTest::newRow("blockquotes nested 100 deep")
            << repeated("<blockquote>q", 100) << "text/html"
            << "q q q" << 0;
        QTest::newRow("lists nested 100 deep") << repeated("<ul><li>i", 100) << "text/html"
                                               << "i i i" << 0;
        QTest::newRow("100 kB of words") << repeated("word ", 20'000) << "text/html"
                                         << "word word" << 0;
        QTest::newRow("20k paragraphs") << repeated("<p>p", 20'000) << "text/html"
                                        << "p p" << 0;
        QTest::newRow("20k spans") << repeated("<b>b</b>i", 20'000) << "text/html"
                                   << "bibi" << 0;
        QTest::newRow("20k line breaks") << repeated("l<br>", 20'000) << "text/html"
                                         << "l" << 0;
        // These 8000 cells are too many to stay a table, but their text must still appear.
        QTest::newRow("a table 200 by 40")
            << "<table>" + repeated("<tr>" + repeated("<td>c", 40), 200) << "text/html"
            << "c" << 0;
        // This one must stay a table, with 256 cells of ten words each.
        QTest::newRow("a table 32 by 8 of long cells")
            << "<table>" + repeated("<tr>" + repeated("<td>" + repeated("word ", 10), 8), 32)
            << "text/html"
            << "word word" << 1;
        QTest::newRow("100 tables") << repeated("<table><td>t</table>", 100) << "text/html"
                                    << "t" << kMaxTables;
        // Without the escape character, the rest of its sequence is left as ordinary text.
        QTest::newRow("controls") << QByteArray("a\x01\x02\x1b[31mb\x7f") << "text/plain"
                                  << "a[31mb" << 0;
        // Neighbouring images run together, each reduced to its alternative text, so four of them
        // give "aaaa".
        QTest::newRow("20k images") << repeated("<img width=30000 alt=a>", 20'000) << "text/html"
                                    << "aaaa" << 0;
    }

    void everyPageIsCut() {
        QFETCH(QByteArray, page);
        QFETCH(QString, contentType);
        QFETCH(QString, shows);
        QFETCH(int, tables);
        const auto document = fromReply(page, contentType, {}, kAmpleTime);
        // Too much content is cut, not refused, so a document must come back for each row.
        QVERIFY(document);
        const Survey survey(*document);
        QVERIFY2(survey.text.contains(shows), qPrintable(survey.text.left(200)));
        QVERIFY(survey.characters <= kMaxText);
        QVERIFY(survey.maxWord <= kMaxWord);
        QVERIFY(survey.maxIndent <= kMaxDepth);
        QCOMPARE(survey.tables, tables);
        // The bound leaves room for one longest word and one more character, so a split need not
        // fall exactly on the cap.
        QVERIFY(survey.longestParagraph <= kMaxParagraphText + kMaxWord + 1);
        // Past their cap, paragraphs are still made for long text, table cells and tables.
        QVERIFY(survey.paragraphs <=
                kMaxParagraphs + kMaxText / kMaxParagraphText + kMaxTableCells + kMaxTables);
        QVERIFY(survey.spans <= kMaxSpans + survey.paragraphs);
        QVERIFY(survey.maxRows <= kMaxTableRows);
        QVERIFY(survey.maxColumns <= kMaxTableColumns);
        QVERIFY(!survey.control);
        QVERIFY(survey.lineBreaks <= 2048);
        // The total above could sit in a single paragraph, so the breaks are also counted for each
        // paragraph.
        for (const Block& block : document->blocks) {
            if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
                int lineBreaks = 0;
                for (const Span& span : paragraph->spans)
                    lineBreaks += span.text.count(QChar::LineSeparator);
                QVERIFY(lineBreaks <= 32);
            }
        }
    }

    void theBudgetEndsTheWork() {
        // A page that costs the parser time quadratic in its depth.
        const QByteArray deep = repeated("<div>", 200'000) + "text";
        // Running out of time gives no document at all, not the part built so far.
        QVERIFY(!fromReply(deep, QStringLiteral("text/html"), {}, std::chrono::milliseconds(20)));

        // The stop is requested before the build starts, on a page that is otherwise fine, so the
        // empty result comes from the token.
        std::stop_source stopped;
        stopped.request_stop();
        QVERIFY(!fromReply("<p>fine</p>", QStringLiteral("text/html"), stopped.get_token()));
    }

    void whatIsNoPage_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("empty") << QByteArray() << "text/html";
        QTest::newRow("image") << QByteArray("\x89PNG") << "image/png";
        // The script is dropped, the image has no alternative text and only spaces are left, so no
        // document is made.
        QTest::newRow("nothing to show")
            << QByteArray("<script>x()</script><img src=a.png>  ") << "text/html";
    }

    void whatIsNoPage() {
        QFETCH(QByteArray, page);
        QFETCH(QString, contentType);
        QVERIFY(!fromReply(page, contentType));
    }
};

// Runs without a GUI application, so the builder must not need widgets or a screen.
QTEST_GUILESS_MAIN(InfoPageTest)
#include "InfoPageTest.moc"
