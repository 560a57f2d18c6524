// SPDX-License-Identifier: GPL-3.0-or-later
// The application's start and end: InitInstance runs the main window on the private sound
// server and returns, for the process to exit, once the window ends, however it ends.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <vector>

#include "CExplorer1.h"
#include "MainWindowProbe.h"
#include "Mp3Frames.h"
#include "PlayerBesideCapture.h"
#include "TakeStateFile.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

enum class Ending {
    Esc,
    CloseBox,
    WindowMenuClose,
    Accepted,
    Failed,
    AcceptedWhileRecording,
    OnceThePageIsAsked
};

Ending g_ending = Ending::Esc;
QString g_recording;          // where AcceptedWhileRecording records
bool g_awaitMessage = false;  // a message is told as the window opens: answered first
QString g_told;
struct SeenWhileRunning {
    QString name, version, organisation, recordCaption;
    bool network = false;  // the information view made a network connection
} g_seen;

bool HasNetwork(const CZelmoraDlg& window) {
    return !window.findChildren<QNetworkAccessManager*>().isEmpty();
}

// The information view has ended a load. Watched from its polish, before the window's first
// paint, which starts the load.
bool g_pageLoadEnded = false;
class PageLoadWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* view = qobject_cast<CExplorer1*>(watched)) {
                connect(view, &CExplorer1::loadFinished, this, [] { g_pageLoadEnded = true; });
            }
        }
        return false;
    }
};

void End(CZelmoraDlg& window) {
    switch (g_ending) {
        case Ending::Esc:
            QTest::keyClick(&window, Qt::Key_Escape);
            break;
        case Ending::CloseBox:
            window.close();
            break;
        case Ending::WindowMenuClose:
            window.OnSysCommand(0xF060);
            break;
        case Ending::Accepted:
            window.done(QDialog::Accepted);
            break;
        case Ending::Failed:
            window.done(-1);
            break;
        case Ending::AcceptedWhileRecording: {
            // Ended once the recording has written sound, while it still runs.
            SetWindowControlText(window, "outputPath", g_recording);
            WindowControl<QPushButton>(window, "recordStop")->click();
            auto* written = new QTimer(&window);
            QObject::connect(written, &QTimer::timeout, &window, [&window, written] {
                if (QFileInfo(g_recording).size() > 0) {
                    written->stop();
                    window.done(QDialog::Accepted);
                }
            });
            written->start(10);
            break;
        }
        case Ending::OnceThePageIsAsked: {
            // Ended once the information view has begun to fetch its page (it makes its network
            // at the first fetch), or has ended the load with its own page instead.
            auto* asked = new QTimer(&window);
            QObject::connect(asked, &QTimer::timeout, &window, [&window, asked] {
                if (HasNetwork(window) || g_pageLoadEnded) {
                    asked->stop();
                    g_seen.network = HasNetwork(window);
                    window.done(QDialog::Accepted);
                }
            });
            asked->start(10);
            break;
        }
    }
}

// Runs as each application object is made: waits for the main window, notes what the running
// program shows, then ends the window the way the test asks.
void EndTheMainWindowOnceShown() {
    auto* poll =
        new QTimer(QCoreApplication::instance());  // gone with the application at the latest
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (g_awaitMessage) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                g_told = box->text();
                g_awaitMessage = false;
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        auto* window = qobject_cast<CZelmoraDlg*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
            return;
        }
        poll->deleteLater();
        g_seen = {QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                  QCoreApplication::organizationName(), WindowControlText(*window, "recordStop")};
        End(*window);
    });
    poll->start(10);
    QCoreApplication::instance()->installEventFilter(
        new PageLoadWatch(QCoreApplication::instance()));
}

}  // namespace

class TestZelmoraApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qAddPreRoutine(EndTheMainWindowOnceShown); }
    void returnsWhenTheWindowEnds_data();
    void returnsWhenTheWindowEnds();
    void tellsAnInterruptedTakeOnce();
    void offlineAsksNoServer_data();
    void offlineAsksNoServer();
};

void TestZelmoraApp::returnsWhenTheWindowEnds_data() {
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Esc") << Ending::Esc;
    QTest::newRow("close box") << Ending::CloseBox;
    QTest::newRow("Close on the window menu") << Ending::WindowMenuClose;
    QTest::newRow("accepted") << Ending::Accepted;
    QTest::newRow("failed") << Ending::Failed;
    // The recorder is the application's: the window's end finishes the recording before
    // anything it uses is gone (AddressSanitizer would see a use after destruction).
    QTest::newRow("accepted while recording") << Ending::AcceptedWhileRecording;
}

void TestZelmoraApp::returnsWhenTheWindowEnds() {
    QFETCH(Ending, ending);
    g_ending = ending;
    g_seen = {};
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    g_recording = QDir(folder.path()).filePath("Recording.mp3");
    int argc = 1;
    char name[] = "zelmora";
    char* argv[] = {name, nullptr};
    QCOMPARE(theApp.InitInstance(argc, argv), 0);
    QCOMPARE(g_seen.name, QStringLiteral("Zelmora"));
    QCOMPARE(g_seen.version, QStringLiteral("1.0.0.0"));
    QCOMPARE(g_seen.organisation, QStringLiteral("Halvek"));
    QCOMPARE(g_seen.recordCaption, QStringLiteral("Record"));
    if (ending == Ending::AcceptedWhileRecording) {
        // Complete: the encoder's tail is in, and the file holds whole frames only.
        const std::vector<unsigned char> bytes = ReadFileBytes(g_recording.toStdString());
        QVERIFY(!bytes.empty());
        const Mp3Frames frames = ReadMp3Frames(bytes);
        QVERIFY(!frames.headers.empty());
        QCOMPARE(frames.wholeFrameBytes, bytes.size());
    }
}

// A take the last run left behind: the window tells where it is and how long, once, and the
// file stays as it was.
void TestZelmoraApp::tellsAnInterruptedTakeOnce() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath("Cut short.mp3");
    QByteArray left(3 * 16000, '\x55');  // three seconds at 128 kbit/s
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(left), left.size());
    }
    QVERIFY(WriteTakeState({path, 128}));
    g_ending = Ending::Esc;
    g_awaitMessage = true;
    g_told.clear();
    int argc = 1;
    char name[] = "zelmora";
    char* argv[] = {name, nullptr};
    QCOMPARE(theApp.InitInstance(argc, argv), 0);
    QCOMPARE(g_told, QStringLiteral("The last recording was interrupted. What was recorded until "
                                    "then is in %1 (0:03).")
                         .arg(path));
    QVERIFY(!ReadTakeState());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), left);
}

void TestZelmoraApp::offlineAsksNoServer_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("setting");  // offline=true in the user's settings
    QTest::addColumn<bool>("network");
    QTest::newRow("by default") << QString() << false << true;
    QTest::newRow("--offline") << QStringLiteral("--offline") << false << false;
    QTest::newRow("the setting") << QString() << true << false;
}

// The information page comes from the maker's server unless the command line or the settings
// say offline; then the window shows its own page and makes no connection at all.
void TestZelmoraApp::offlineAsksNoServer() {
    QFETCH(QString, option);
    QFETCH(bool, setting);
    QFETCH(bool, network);
    if (network && QStringLiteral(ZELMORA_INFO_URL).isEmpty()) {
        QSKIP("built without an information page's address");
    }
    g_ending = Ending::OnceThePageIsAsked;
    g_seen = {};
    g_pageLoadEnded = false;
    {
        QSettings settings(QStringLiteral("Halvek"), QStringLiteral("Zelmora"));
        if (setting) {
            settings.setValue(QStringLiteral("offline"), true);
        } else {
            settings.remove(QStringLiteral("offline"));
        }
    }
    QByteArray name("zelmora"), optionBytes = option.toUtf8();
    std::vector<char*> argv{name.data()};
    if (!option.isEmpty()) {
        argv.push_back(optionBytes.data());
    }
    int argc = int(argv.size());
    argv.push_back(nullptr);
    QCOMPARE(theApp.InitInstance(argc, argv.data()), 0);
    QCOMPARE(g_seen.recordCaption, QStringLiteral("Record"));
    QCOMPARE(g_seen.network, network);
}

QTEST_APPLESS_MAIN(TestZelmoraApp)
#include "ZelmoraAppTest.moc"
