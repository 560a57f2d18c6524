// The information view against a real HTTP server on 127.0.0.1, on real widgets.
#include "CExplorer1.h"
#include "LocalHttpServer.h"
#include "ZelmoraConfig.h"

#include <QDesktopServices>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Every scheme a page's link may carry goes to the test instead of the desktop.
constexpr const char* kInterceptedSchemes[] = {"http", "https", "mailto", "file", "javascript"};
const QString kOwnPageText = QStringLiteral("records sound from a microphone");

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
    const QByteArray start = "<p>Served page</p><!--";
    const QByteArray end = "-->";
    return start + QByteArray(size - start.size() - end.size(), 'x') + end;
}

}  // namespace

class InfoViewTest : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void openedByDesktop(const QUrl& url) { m_opened.append(url); }

private slots:
    void initTestCase() {
        for (const char* scheme : kInterceptedSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openedByDesktop");
        m_server.serve(QStringLiteral("/target"), htmlPage("<p>Redirected page</p>"));
        m_otherOrigin.serve(QStringLiteral("/page"), htmlPage("<p>Other origin page</p>"));
    }

    void cleanupTestCase() {
        for (const char* scheme : kInterceptedSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void init() { m_opened.clear(); }

    void navigateReturnsAtOnceAndThePageArrives() {
        m_server.serve(QStringLiteral("/info.php?n=zelmora"), htmlPage("<p>Served page</p>"));
        CExplorer1 view;
        QSignalSpy finished(&view, &CExplorer1::loadFinished);

        const qsizetype requestsBefore = m_server.requests().size();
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
        const auto slowRequests = [this] {
            return m_server.requests().count(QStringLiteral("/slow"));
        };

        // Navigating again: only the second load reports, and its page stays.
        CExplorer1 view;
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        const qsizetype before = slowRequests();
        view.Navigate(slow);
        QTRY_COMPARE(slowRequests(), before + 1);
        view.Navigate(m_server.url(QStringLiteral("/second")).toString());
        QVERIFY(finished.wait(5000));
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(shownText(view).contains(QStringLiteral("Second page")));

        // Destroyed while a load runs, as when the window closes before the page came.
        auto closing = std::make_unique<CExplorer1>();
        closing->Navigate(slow);
        QTRY_COMPARE(slowRequests(), before + 2);
        closing.reset();
        QTest::qWait(50);
    }

    void aPageLoadsNothingItRefersTo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString imagePath = dir.filePath(QStringLiteral("local.png"));
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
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
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QTextDocument* document = browserOf(view)->document();
        for (const QUrl& source : {localImage, remoteImage}) {
            const QVariant loaded = document->resource(QTextDocument::ImageResource, source);
            QVERIFY2(loaded.toByteArray().isEmpty() && loaded.value<QImage>().isNull(),
                     qPrintable(source.toString()));
        }
        QVERIFY(!m_server.requests().contains(QStringLiteral("/remote.png")));
    }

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
        QTest::newRow("charset from the server")
            << LocalHttpServer::response(200, "<p>Caf\xe9</p>",
                                         {{"Content-Type", "text/html; charset=ISO-8859-1"}})
            << QString() << true << QStringLiteral("Caf\u00e9");
        QTest::newRow("exactly 1 MiB") << htmlPage(htmlOfSize(CExplorer1::kMaxPageBytes))
                                       << QString() << true << "Served page";
        QTest::newRow("redirect on the same origin")
            << LocalHttpServer::response(302, "", {{"Location", "/target"}}) << QString() << true
            << "Redirected page";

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
        QTest::newRow("2 MiB, no length declared")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" +
                   htmlOfSize(2 * CExplorer1::kMaxPageBytes))
            << QString() << false << own;
        QTest::newRow("server that says nothing") << QByteArray() << QString() << false << own;
        QTest::newRow("connection refused") << QByteArray() << refusingAddress() << false << own;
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

        CExplorer1 view(nullptr, 300ms);
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        view.Navigate(address);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), ok);
        QVERIFY2(shownText(view).contains(text), qPrintable(shownText(view).left(200)));
        QVERIFY(m_otherOrigin.requests().isEmpty());
    }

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
        view.resize(600, 200);
        if (!onOwnPage) {
            QSignalSpy finished(&view, &CExplorer1::loadFinished);
            view.Navigate(m_server.url(QStringLiteral("/links")).toString());
            QVERIFY(finished.wait(5000));
            QCOMPARE(finished.at(0).at(0).toBool(), true);
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString shownBefore = shownText(view);
        const qsizetype requestsBefore = m_server.requests().size();

        QTextBrowser* browser = browserOf(view);
        QTextCursor link = browser->document()->find(linkText);
        QVERIFY(!link.isNull());
        link.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
        const QPoint point = browser->cursorRect(link).center();
        QVERIFY(!browser->anchorAt(point).isEmpty());
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
        QTest::qWait(50);

        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{opened});
        QCOMPARE(shownText(view), shownBefore);
        QCOMPARE(m_server.requests().size(), requestsBefore);
    }

private:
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
    QList<QUrl> m_opened;
};

QTEST_MAIN(InfoViewTest)
#include "InfoViewTest.moc"
