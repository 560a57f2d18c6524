// SPDX-License-Identifier: GPL-3.0-or-later
// The information view against a real HTTP server on 127.0.0.1, on real widgets.
#include "CExplorer1.h"
#include "LocalHttpServer.h"
#include "PaintCounter.h"
#include "ZelmoraConfig.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Every scheme a page's link may carry goes to the test instead of the desktop.
constexpr const char* kInterceptedSchemes[] = {"http", "https", "mailto", "file", "javascript"};
// Part of the view's own page, which it shows before any page has arrived and after a load has
// failed. The tests look for it to tell that page from a served one.
const QString kOwnPageText = QStringLiteral("records sound from a microphone");

// The browser is looked up among the view's children, so the pointer is good only as long as the
// view lives.
QTextBrowser* browserOf(CExplorer1& view) {
    return view.findChild<QTextBrowser*>();
}

QString shownText(CExplorer1& view) {
    return browserOf(view)->toPlainText();
}

QByteArray htmlPage(const QByteArray& body) {
    return LocalHttpServer::response(200, body, {{"Content-Type", "text/html; charset=utf-8"}});
}

// An HTML page of exactly `size` bytes.
QByteArray htmlOfSize(qint64 size) {
    // The filler sits in an HTML comment, so the page shows the same short text at any size.
    // `size` must be at least the length of both marks together, or the filler's length would be
    // negative.
    const QByteArray start = "<p>Served page</p><!--";
    const QByteArray end = "-->";
    return start + QByteArray(size - start.size() - end.size(), 'x') + end;
}

// The longest time the UI thread went without running a 5 ms timer, from start to stop.
class StallWatch {
public:
    StallWatch() {
        // A coarse timer may be shifted by Qt to save wakeups, which would be measured as a stall.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // restart() returns the time since the last tick and begins the next gap at once:
            // ticks at 5, 10 and 90 ms give 5, 5 and 80, so the longest is 80.
            m_longest = std::max(m_longest, m_clock.restart());
            ++m_ticks;
        });
        // The clock starts before the timer, so the wait for the first tick counts too.
        m_clock.start();
        m_timer.start();
    }
    // Waits for two more ticks, so that whatever the event loop had queued is measured.
    qint64 longestMs() {
        const int ticks = m_ticks;
        // A minute without two more ticks gives -1, which the caller can tell from a measured time
        // by its sign.
        if (!QTest::qWaitFor([&] { return m_ticks >= ticks + 2; }, 60'000))
            return -1;
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

// Loads address into a shown view and waits until the outcome is painted; returns the UI
// thread's longest stall in that time.
qint64 loadShownAndPainted(CExplorer1& view, const QString& address, bool* ok) {
    QTextBrowser* browser = view.findChild<QTextBrowser*>();
    PaintCounter counter(browser->viewport());
    // The spy and the watch exist before Navigate is called, so that neither the signal nor an
    // early stall is missed.
    QSignalSpy finished(&view, &CExplorer1::loadFinished);
    StallWatch watch;
    view.Navigate(address);
    if (!finished.wait(60'000))
        return -1;
    *ok = finished.at(0).at(0).toBool();
    // Paints up to here may still show the old page, so only a later one counts. The update
    // requested next makes sure that one comes, even if the new page was already painted.
    const int paints = counter.paints;
    browser->viewport()->update();
    if (!QTest::qWaitFor([&] { return counter.paints > paints; }, 60'000))
        return -1;
    // Read last, so that building the page, laying it out and painting it all fall within the
    // measured time.
    return watch.longestMs();
}

// What a hostile page may leave in the view: bounded text, or the view's own page.
constexpr int kMaxShownCharacters = 64 * 1024 + 4096;  // the text cap and its block ends

}  // namespace

// Each test puts a page on the server, lets a view navigate to it, waits for loadFinished and then
// looks into the view's text browser. The signal carries true when the served page is shown and
// false when the view falls back to its own page. The two servers stand for two origins and last
// for the whole run, so requests pile up across tests: a test compares counts taken before and
// after, or looks for a path of its own. Links handed to the desktop are collected in m_opened.
class InfoViewTest : public QObject {
    Q_OBJECT

public:
    // QDesktopServices calls this by name, hence Q_INVOKABLE. It is kept out of the private slots,
    // since Qt Test would run it there as a test.
    Q_INVOKABLE void openedByDesktop(const QUrl& url) { m_opened.append(url); }

private slots:
    void initTestCase() {
        for (const char* scheme : kInterceptedSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openedByDesktop");
        // The redirect within the origin leads to /target. The other server's /page is a good page
        // that must never be asked for, which outcome() checks.
        m_server.serve(QStringLiteral("/target"), htmlPage("<p>Redirected page</p>"));
        m_otherOrigin.serve(QStringLiteral("/page"), htmlPage("<p>Other origin page</p>"));
    }

    // The handlers refer to this object, so they are withdrawn before it goes away.
    void cleanupTestCase() {
        for (const char* scheme : kInterceptedSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Runs before each test and each data row, so a click is judged only by the links it opened
    // itself.
    void init() { m_opened.clear(); }

    void navigateReturnsAtOnceAndThePageArrives() {
        m_server.serve(QStringLiteral("/info.php?n=zelmora"), htmlPage("<p>Served page</p>"));
        CExplorer1 view;
        QSignalSpy finished(&view, &CExplorer1::loadFinished);

        const qsizetype requestsBefore = m_server.requests().size();
        // Nothing between this call and the three checks below returns to the event loop, so they
        // see the state just as Navigate left it.
        view.Navigate(m_server.url(QStringLiteral("/info.php?n=zelmora")).toString());
        // Nothing has been answered yet: the request has not even been read by the server.
        QCOMPARE(m_server.requests().size(), requestsBefore);
        QVERIFY(finished.isEmpty());
        QVERIFY(shownText(view).contains(kOwnPageText));

        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QVERIFY(shownText(view).contains(QStringLiteral("Served page")));
        QCOMPARE(m_server.requests().last(), QStringLiteral("/info.php?n=zelmora"));
    }

    void aLoadStillRunningIsDroppedWhole() {
        m_server.serveSilence(QStringLiteral("/slow"));
        m_server.serve(QStringLiteral("/second"), htmlPage("<p>Second page</p>"));
        const QString slow = m_server.url(QStringLiteral("/slow")).toString();
        // Counted, not just looked for, because this test asks for the same path twice.
        const auto slowRequests = [this] {
            return m_server.requests().count(QStringLiteral("/slow"));
        };

        // Navigating again: only the second load reports, and its page stays.
        CExplorer1 view;
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        const qsizetype before = slowRequests();
        view.Navigate(slow);
        // Waits until the server has the first request, so that the second navigation really
        // interrupts a running load.
        QTRY_COMPARE(slowRequests(), before + 1);
        view.Navigate(m_server.url(QStringLiteral("/second")).toString());
        QVERIFY(finished.wait(5000));
        // Gives a late signal from the dropped load time to arrive; without this pause a count of
        // one would prove little.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(shownText(view).contains(QStringLiteral("Second page")));

        // Destroyed while a load runs, as when the window closes before the page came.
        auto closing = std::make_unique<CExplorer1>();
        closing->Navigate(slow);
        QTRY_COMPARE(slowRequests(), before + 2);
        closing.reset();
        // Runs the event loop once more, so that a callback still aimed at the destroyed view
        // would show up here.
        QTest::qWait(50);
    }

    void aPageLoadsNothingItRefersTo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString imagePath = dir.filePath(QStringLiteral("local.png"));
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The image is real and readable, so if the view did load local sources, the check below
        // would find it.
        QVERIFY(image.save(imagePath));
        const QUrl localImage = QUrl::fromLocalFile(imagePath);
        const QUrl remoteImage = m_server.url(QStringLiteral("/remote.png"));
        m_server.serve(QStringLiteral("/images"),
                       htmlPage("<p>Served page</p><img src=\"" + localImage.toEncoded() +
                                "\"><img src=\"" + remoteImage.toEncoded() + "\">"));

        CExplorer1 view;
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        view.Navigate(m_server.url(QStringLiteral("/images")).toString());
        QVERIFY(finished.wait(5000));
        view.show();
        // A text document may ask for its images only when it is laid out or drawn, so the window
        // has to be on screen before the check.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QTextDocument* document = browserOf(view)->document();
        for (const QUrl& source : {localImage, remoteImage}) {
            const QVariant loaded = document->resource(QTextDocument::ImageResource, source);
            // A resource may be held as raw bytes or as an image, so both forms must be empty.
            QVERIFY2(loaded.toByteArray().isEmpty() && loaded.value<QImage>().isNull(),
                     qPrintable(source.toString()));
        }
        // The server's list would show a fetch even if its result had been thrown away.
        QVERIFY(!m_server.requests().contains(QStringLiteral("/remote.png")));
    }

    // An empty response stands for a server that never answers, and an empty address for /page on
    // the test's own server; outcome() turns both into the real thing.
    void outcome_data() {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");

        const QString own = kOwnPageText;
        QTest::newRow("page") << htmlPage("<p>Served page</p>") << QString() << true
                              << "Served page";
        QTest::newRow("plain text")
            << LocalHttpServer::response(200, "<b>as typed</b>", {{"Content-Type", "text/plain"}})
            << QString() << true << "<b>as typed</b>";
        // The byte 0xe9 is é in ISO-8859-1 but no complete character in UTF-8, so the row depends
        // on the charset in the header.
        QTest::newRow("charset from the server")
            << LocalHttpServer::response(200, "<p>Caf\xe9</p>",
                                         {{"Content-Type", "text/html; charset=ISO-8859-1"}})
            << QString() << true << QStringLiteral("Caf\u00e9");
        // The limit is inclusive: a page of exactly kMaxPageBytes is shown, and one byte more,
        // further down, is not.
        QTest::newRow("exactly 1 MiB") << htmlPage(htmlOfSize(CExplorer1::kMaxPageBytes))
                                       << QString() << true << "Served page";
        QTest::newRow("redirect on the same origin")
            << LocalHttpServer::response(302, "", {{"Location", "/target"}}) << QString() << true
            << "Redirected page";

        // The target would answer with a good page, so the failure has to come from not following
        // the redirect.
        QTest::newRow("redirect to another origin")
            << LocalHttpServer::response(302, "",
                                         {{"Location", m_otherOrigin.url("/page").toEncoded()}})
            << QString() << false << own;
        QTest::newRow("not found")
            << LocalHttpServer::response(404, "<p>Missing</p>") << QString() << false << own;
        QTest::newRow("empty page") << htmlPage("") << QString() << false << own;
        QTest::newRow("not a page")
            << LocalHttpServer::response(200, "\x89PNG", {{"Content-Type", "image/png"}})
            << QString() << false << own;
        QTest::newRow("1 MiB and a byte, length declared")
            << htmlPage(htmlOfSize(CExplorer1::kMaxPageBytes + 1)) << QString() << false << own;
        // Without a Content-Length the header does not give the size away, so the limit has to
        // work on the bytes that arrive. Closing the connection marks the end of the body.
        QTest::newRow("2 MiB, no length declared")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" +
                   htmlOfSize(2 * CExplorer1::kMaxPageBytes))
            << QString() << false << own;
        QTest::newRow("server that says nothing") << QByteArray() << QString() << false << own;
        QTest::newRow("connection refused") << QByteArray() << refusingAddress() << false << own;
        // The content of this local file must not appear; the view's own page is expected instead.
        QTest::newRow("not a web address")
            << QByteArray() << QStringLiteral("file:///etc/hostname") << false << own;
    }

    void outcome() {
        QFETCH(QByteArray, response);
        QFETCH(QString, address);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        if (response.isEmpty())
            m_server.serveSilence(QStringLiteral("/page"));
        else
            m_server.serve(QStringLiteral("/page"), response);
        if (address.isEmpty())
            address = m_server.url(QStringLiteral("/page")).toString();

        // The 300 ms let the row with the silent server end well within the five seconds that the
        // test waits for the signal.
        CExplorer1 view(nullptr, 300ms);
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        view.Navigate(address);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), ok);
        QVERIFY2(shownText(view).contains(text), qPrintable(shownText(view).left(200)));
        QVERIFY(m_otherOrigin.requests().isEmpty());
    }

    // An empty `opened` means that the click must open nothing, as for the mail, file and script
    // links. Web links go to the desktop, a relative one after it is resolved against the page's
    // address: /download becomes a full address on the test server.
    void clickedLinkGoesToTheDesktop_data() {
        QTest::addColumn<bool>("onOwnPage");
        QTest::addColumn<QString>("linkText");
        QTest::addColumn<QUrl>("opened");

        QTest::newRow("https") << false << "news" << QUrl("https://example.org/news");
        QTest::newRow("relative to the page")
            << false << "download" << m_server.url(QStringLiteral("/download"));
        QTest::newRow("mail") << false << "mail" << QUrl();
        QTest::newRow("local file") << false << "file" << QUrl();
        QTest::newRow("script") << false << "script" << QUrl();
        QTest::newRow("own page's home page link")
            << true << "home page" << QUrl(QStringLiteral(ZELMORA_HOME_PAGE_URL));
    }

    void clickedLinkGoesToTheDesktop() {
        QFETCH(bool, onOwnPage);
        QFETCH(QString, linkText);
        QFETCH(QUrl, opened);
        m_server.serve(QStringLiteral("/links"),
                       htmlPage("<p>Served page <a href=\"https://example.org/news\">news</a> "
                                "<a href=\"/download\">download</a> "
                                "<a href=\"mailto:someone@example.org\">mail</a> "
                                "<a href=\"file:///etc/passwd\">file</a> "
                                "<a href=\"javascript:alert(1)\">script</a></p>"));

        CExplorer1 view;
        // Large enough to have the links of the short page in view, since the click needs a point
        // inside the viewport.
        view.resize(600, 200);
        // The view's own page needs no loading: a view that has not navigated shows it already.
        if (!onOwnPage) {
            QSignalSpy finished(&view, &CExplorer1::loadFinished);
            view.Navigate(m_server.url(QStringLiteral("/links")).toString());
            QVERIFY(finished.wait(5000));
            QCOMPARE(finished.at(0).at(0).toBool(), true);
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Following a link must neither replace the page nor send a request, so both are noted
        // here and compared after the click.
        const QString shownBefore = shownText(view);
        const qsizetype requestsBefore = m_server.requests().size();

        QTextBrowser* browser = browserOf(view);
        QTextCursor link = browser->document()->find(linkText);
        QVERIFY(!link.isNull());
        // Aims at the middle of the found word, away from the link's edges: for a word from 20 to
        // 24 the position is 22.
        link.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
        const QPoint point = browser->cursorRect(link).center();
        // Makes sure that the point is on a link; otherwise the rows that expect nothing to open
        // would pass without testing anything.
        QVERIFY(!browser->anchorAt(point).isEmpty());
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
        QTest::qWait(50);

        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{opened});
        QCOMPARE(shownText(view), shownBefore);
        QCOMPARE(m_server.requests().size(), requestsBefore);
    }

    void hostilePagesNeitherFreezeNorCrash_data() {
        QTest::addColumn<QByteArray>("page");
        // A container tag is never closed here, so its depth equals the count. Elements without
        // content, such as <br>, simply follow one another.
        const auto nested = [](const QByteArray& piece, int times) {
            return htmlPage(piece.repeated(times) + "text");
        };
        QByteArray invalid(512 * 1024, '\0');
        for (qsizetype i = 0; i < invalid.size(); ++i)
            invalid[i] = static_cast<char>(0x80 | (i % 64));

        QTest::newRow("tables nested 25 deep") << nested("<table><tr><td>", 25);
        QTest::newRow("tables nested 5000 deep") << nested("<table><tr><td>", 5000);
        QTest::newRow("a 1 MB word") << htmlPage(QByteArray(1'000'000, 'x'));
        QTest::newRow("512 KiB of invalid UTF-8") << htmlPage(invalid);
        // The counts in this row and the next two keep the pages below the limit of 1,048,576
        // bytes, at 1,000,004, 1,040,004 and 960,004 bytes, so that they are not refused for their
        // size.
        QTest::newRow("200k nested div") << nested("<div>", 200'000);
        QTest::newRow("130k nested ul li") << nested("<ul><li>", 130'000);
        QTest::newRow("80k nested blockquote") << nested("<blockquote>", 80'000);
        QTest::newRow("20k wide images") << nested("<img width=30000>", 20'000);
        QTest::newRow("a table 500 by 100")
            << htmlPage("<table>" + ("<tr>" + QByteArray("<td>cell").repeated(100)).repeated(500));
        // The same 32 by 8 cells that the builder's test expects to stay one table, here laid out
        // and painted.
        QTest::newRow("the largest table shown") << htmlPage(
            "<table>" +
            ("<tr>" + ("<td>" + QByteArray("word ").repeated(10)).repeated(8)).repeated(32));
        QTest::newRow("64k line breaks") << nested("<br>", 64 * 1024);
        // Two bytes a line make 1,000,000 bytes, again below the size limit.
        QTest::newRow("plain text of 500k lines") << LocalHttpServer::response(
            200, QByteArray("l\n").repeated(500'000), {{"Content-Type", "text/plain"}});
    }

    void hostilePagesNeitherFreezeNorCrash() {
        QFETCH(QByteArray, page);
        m_server.serve(QStringLiteral("/hostile"), page);
        CExplorer1 view;
        view.resize(417, 78);  // the size the main window gives it
        // Shown before the load, so that the layout and painting of the page are part of the
        // measured time.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        bool ok = false;
        const qint64 stall =
            loadShownAndPainted(view, m_server.url(QStringLiteral("/hostile")).toString(), &ok);
        QVERIFY(stall >= 0);
        qInfo("longest stall of the UI thread: %lld ms (%s)", stall,
              ok ? "page shown" : "own page");
        // A freeze is seconds; this bound holds on a loaded machine under the sanitizers.
        QVERIFY2(stall < 1000, qPrintable(QString::number(stall)));
        QTextDocument* document = browserOf(view)->document();
        // Both outcomes are accepted, since a page may be cut or given up. What counts is that the
        // text is bounded or that the view's own page is there.
        if (ok)
            QVERIFY(document->characterCount() <= kMaxShownCharacters);
        else
            QVERIFY(shownText(view).contains(kOwnPageText));
    }

    // The page names local files, a FIFO that no one writes, /dev/stdin on a pipe that no
    // one writes and a file whose access time is watched: an open of the FIFO or a read of
    // either would hang the test or show in the checks.
    void aPageOpensNoLocalFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        const QString watchedPath = dir.filePath(QStringLiteral("watched.png"));
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(watchedPath));
        const QByteArray watched = QFile::encodeName(watchedPath);
        // A twin of the watched file, which the test itself reads at the end to learn whether this
        // file system records reads at all.
        const QByteArray control = QFile::encodeName(dir.filePath(QStringLiteral("control.png")));
        QVERIFY(QFile::copy(watchedPath, QString::fromLocal8Bit(control)));
        // Far in the past, so that even a relatime mount records the next read.
        const timespec past[2] = {{946'684'800, 0}, {946'684'800, 0}};
        // The times are set after the copy, because copying reads the watched file and could move
        // its access time.
        QCOMPARE(utimensat(AT_FDCWD, watched.constData(), past, 0), 0);
        QCOMPARE(utimensat(AT_FDCWD, control.constData(), past, 0), 0);
        // Any access time other than the one set counts as a read; a file whose status cannot be
        // had counts as not read.
        const auto accessed = [&past](const QByteArray& path) {
            struct stat status {};
            return stat(path.constData(), &status) == 0 && status.st_atime != past[0].tv_sec;
        };

        // Standard input becomes a pipe whose writing end stays open and silent.
        int silentPipe[2];
        QCOMPARE(pipe(silentPipe), 0);
        // dup2 closes the original standard input when it puts the pipe in its place, so a
        // duplicate is kept for restoring it.
        const int savedInput = dup(STDIN_FILENO);
        QVERIFY(dup2(silentPipe[0], STDIN_FILENO) >= 0);
        const QString savedDirectory = QDir::currentPath();
        // Relative names such as "fifo" now lead to the test's files, so opening one of them would
        // be noticed as well.
        QVERIFY(QDir::setCurrent(dir.path()));

        QByteArray body =
            "<html><head><link rel=stylesheet href=\"fifo\">"
            "<style>@import url(fifo); p { background: url(watched.png) }</style>"
            "<script src=\"fifo\"></script></head>"
            "<body background=\"watched.png\"><p>Served page</p>";
        // The FIFO and the watched file are named by absolute path, by file address and by
        // relative name, since each form may be resolved differently. Every name is then tried in
        // each kind of element that could load it.
        for (const QByteArray& path :
             {fifo, "file://" + fifo, QByteArray("fifo"), watched, "file://" + watched,
              QByteArray("watched.png"), QByteArray("/dev/stdin"), QByteArray("file:///dev/stdin"),
              QByteArray("file:///etc/passwd")}) {
            body += "<img src=\"" + path +
                    "\" alt=\"picture\">"
                    "<table background=\"" +
                    path +
                    "\"><tr><td>cell</td></tr></table>"
                    "<input type=image src=\"" +
                    path + "\"><iframe src=\"" + path + "\"></iframe><object data=\"" + path +
                    "\"></object>"
                    "<a href=\"" +
                    path + "\">link</a>";
        }
        m_server.serve(QStringLiteral("/local"), htmlPage(body + "</body></html>"));

        CExplorer1 view;
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        bool ok = false;
        const qint64 stall =
            loadShownAndPainted(view, m_server.url(QStringLiteral("/local")).toString(), &ok);

        // The directory and standard input are restored before the results are checked, because a
        // failed check returns at once and would leave later tests with the silent pipe.
        QDir::setCurrent(savedDirectory);
        dup2(savedInput, STDIN_FILENO);
        close(savedInput);
        close(silentPipe[0]);
        close(silentPipe[1]);

        QVERIFY(stall >= 0);
        QVERIFY(ok);
        QVERIFY(shownText(view).contains(QStringLiteral("Served page")));
        QVERIFY(shownText(view).contains(QStringLiteral("picture")));
        // An image in a text document appears in its plain text as U+FFFC. Only the alternative
        // text "picture" may stand in its place.
        QVERIFY(!shownText(view).contains(QChar::ObjectReplacementCharacter));
        for (QTextBlock block = browserOf(view)->document()->begin(); block.isValid();
             block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                QVERIFY(!fragment.fragment().charFormat().isImageFormat());
        }
        // No reader holds the FIFO open, nor waits in opening it.
        const int writer = open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        // Opening a FIFO for writing without blocking fails with ENXIO when no one has it open for
        // reading; a reader would have let the open succeed.
        QCOMPARE(writer, -1);
        QCOMPARE(errno, ENXIO);
        QVERIFY(!accessed(watched));

        // The access-time check means something only where reads are recorded.
        QFile controlFile(QString::fromLocal8Bit(control));
        QVERIFY(controlFile.open(QIODevice::ReadOnly) && !controlFile.readAll().isEmpty());
        controlFile.close();
        // Only a warning, because a mount that keeps no access times says nothing about the view.
        if (!accessed(control))
            qWarning("this file system records no reads: only the FIFO proves no open");
    }

    void anEmptyAddressContactsNoServer() {
        CExplorer1 view;
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        view.Navigate(QString());
        // wait() looks for a new signal, so the failure has to be reported after Navigate has
        // returned, even with nothing to fetch.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(shownText(view).contains(kOwnPageText));
        // Says more than an empty request list could, since without a network manager in the view
        // it also covers servers other than the test's.
        QVERIFY(view.findChild<QNetworkAccessManager*>() == nullptr);
    }

    void aNormalPageKeepsTextLinksAndShape() {
        m_server.serve(QStringLiteral("/normal"),
                       htmlPage("<h1>News</h1><p>Version <b>2</b> is out: "
                                "<a href=\"/download\">download</a></p>"
                                "<ul><li>faster</li><li>smaller</li></ul>"
                                "<table><tr><td>left</td><td>right</td></tr></table>"));
        CExplorer1 view;
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        view.Navigate(m_server.url(QStringLiteral("/normal")).toString());
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        const QString text = shownText(view);
        for (const char* shown : {"News", "Version 2 is out: download", "faster", "left", "right"})
            QVERIFY2(text.contains(QLatin1String(shown)), qPrintable(text));

        // The shape is checked in the document itself, since the plain text would contain the same
        // words if headings, lists and tables were lost.
        QTextDocument* document = browserOf(view)->document();
        const QTextBlock heading = document->begin();
        QCOMPARE(heading.blockFormat().headingLevel(), 1);
        const QTextCursor link = document->find(QStringLiteral("download"));
        // The document keeps the relative address as written.
        QCOMPARE(link.charFormat().anchorHref(), QStringLiteral("/download"));
        QVERIFY(document->find(QStringLiteral("faster")).block().textList() != nullptr);
        QVERIFY(document->find(QStringLiteral("left")).currentTable() != nullptr);
    }

    // Closing the window while a page is still being built ends the worker with the view.
    void aViewClosedWhileBuildingEndsItsWorker() {
        // Such depth makes the building slow, so the worker is still likely to be busy when the
        // view is destroyed.
        m_server.serve(QStringLiteral("/deep"), htmlPage(QByteArray("<div>").repeated(200'000)));
        auto view = std::make_unique<CExplorer1>();
        view->Navigate(m_server.url(QStringLiteral("/deep")).toString());
        // The reply is gone once the whole page has arrived and its building has begun.
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QNetworkReply*>() == nullptr &&
                                     m_server.requests().contains(QStringLiteral("/deep")),
                                 30'000);
        QElapsedTimer clock;
        clock.start();
        // The time is reported, not checked. A worker that never ended or outlived its view could
        // show here as a hang or a crash.
        view.reset();
        qInfo("view destroyed in %lld ms", clock.elapsed());
    }

private:
    // Listens for a moment on a port that the system picks, then closes it, so that nothing
    // answers there and a connection is refused. If listening fails, the address is empty and
    // outcome() uses the silent /page instead, which is also expected to fail.
    static QString refusingAddress() {
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            return {};
        const quint16 port = closed.serverPort();
        closed.close();
        return QStringLiteral("http://127.0.0.1:%1/page").arg(port);
    }

    LocalHttpServer m_server;
    LocalHttpServer m_otherOrigin;
    // The addresses handed to the desktop since init(), in order.
    QList<QUrl> m_opened;
};

QTEST_MAIN(InfoViewTest)
#include "InfoViewTest.moc"
