// SPDX-License-Identifier: GPL-3.0-or-later
// The window driven from outside: the real program's command line, run as another process,
// reaches the window of this one over a session bus of the test's own, with the real recorder
// and LAME on the stand-in capture system. Commands act at once, a message box open over the
// window or not, and are refused with their reason where the window's button would do nothing.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClockedCaptureSystem.h"
#include "ControlIds.h"
#include "DesktopBusStandIns.h"
#include "EventLoopWait.h"
#include "MainWindowProbe.h"
#include "Recorder.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

using namespace std::chrono_literals;
constexpr uint64_t kRate = 44100;

struct Run {
    int status = -1;
    QString output;  // standard output and error
};

// Starts the program with `arguments` and runs this thread's events until it has exited, as a
// command from a terminal, a hotkey or a timer would: the answer comes from this process.
std::future<Run> Start(const QStringList& arguments) {
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", ZELMORA_PROGRAM};
    for (const QString& argument : arguments) {
        command.push_back(argument.toStdString());
    }
    return std::async(std::launch::async, [command] {
        ChildProcess program(command);
        Run run;
        run.output = QString::fromStdString(program.readAll());
        run.status = program.wait();
        return run;
    });
}

Run Command(const QStringList& arguments) {
    std::future<Run> running = Start(arguments);
    RunEventsUntil([&] { return running.wait_for(0s) == std::future_status::ready; }, 30s);
    return running.wait_for(0s) == std::future_status::ready ? running.get() : Run{};
}

}  // namespace

class TestRemoteControl : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toggleTwiceMakesOneTake();
    void stopActsWhileAMessageBoxIsOpen();
    void refusedCommandsSayWhy_data();
    void refusedCommandsSayWhy();
    void secondStartRaisesTheWindow();
    void interruptedTakeIsTold();

private:
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ClockedCaptureSystem> m_capture;
    std::unique_ptr<CZelmoraDlg> m_window;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<RemoteControl> m_remote;
    int m_takes = 0;
    QString path() const { return m_folder->filePath(QStringLiteral("Take.mp3")); }
};

void TestRemoteControl::init() {
    m_bus = std::make_unique<PrivateBus>();
    // The commands this test runs find it as their session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(m_bus->address()));
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_capture = std::make_unique<ClockedCaptureSystem>();
    m_window = std::make_unique<CZelmoraDlg>(*m_capture, QStringLiteral("http://127.0.0.1:1/"));
    m_window->OnInitDialog();
    m_recorder = std::make_unique<Recorder>(*m_capture);
    ConnectMainWindow(*m_window, *m_recorder, TakePlayer{[](const QString&) {}, [] {}});
    m_takes = 0;
    connect(m_recorder.get(), &Recorder::started, this, [this] { ++m_takes; });
    m_remote = std::make_unique<RemoteControl>(RemoteCommandsFor(*m_window, *m_recorder));
    QVERIFY(m_remote->serve(m_bus->connect(QStringLiteral("zelmora-window"))));
    SetWindowControlText(*m_window, "outputPath", path());
    m_window->show();
}

void TestRemoteControl::cleanup() {
    m_remote.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("zelmora-window"));
    m_recorder->finish();
    m_recorder.reset();
    m_window.reset();
    m_capture.reset();
    m_bus.reset();
}

// --toggle twice from another process, --status, --pause and --resume between: one take,
// started, held, resumed and stopped.
void TestRemoteControl::toggleTwiceMakesOneTake() {
    const Run idle = Command({"--status"});
    QCOMPARE(idle.status, 0);
    QCOMPARE(idle.output, QStringLiteral("idle\t0\t\n"));

    QCOMPARE(Command({"--toggle"}).status, 0);
    QVERIFY(m_window->isRecording());
    QVERIFY(RunEventsUntil([&] { return m_capture->capturing(); }));
    m_capture->advance(kRate + kRate / 2);
    QVERIFY(RunEventsUntil([&] { return m_recorder->progress().frames >= kRate; }));
    const Run recording = Command({"--status"});
    QCOMPARE(recording.status, 0);
    QCOMPARE(recording.output, QStringLiteral("recording\t1\t%1\n").arg(path()));

    // Paused from outside, the take's time stands and the status says so; resumed, it goes on.
    QCOMPARE(Command({"--pause"}).status, 0);
    QVERIFY(m_recorder->isPaused());
    QCOMPARE(Command({"--status"}).output, QStringLiteral("paused\t1\t%1\n").arg(path()));
    QCOMPARE(Command({"--pause"}).output,
             QStringLiteral("zelmora: The recording is already paused.\n"));
    QCOMPARE(Command({"--resume"}).status, 0);
    QVERIFY(!m_recorder->isPaused());

    QCOMPARE(Command({"--toggle"}).status, 0);
    QVERIFY(RunEventsUntil([&] { return !m_recorder->isRecording(); }));
    QCOMPARE(m_takes, 1);
    QVERIFY(QFileInfo(path()).size() > 0);
    QCOMPARE(Command({"--status"}).output, QStringLiteral("idle\t0\t\n"));
}

// A message box open over the window, as the window runs it (exec()): --stop stops the take
// while it stays open, and its answer comes at once.
void TestRemoteControl::stopActsWhileAMessageBoxIsOpen() {
    WindowControl<QPushButton>(*m_window, "recordStop")->click();
    QVERIFY(RunEventsUntil([&] { return m_capture->capturing(); }));
    m_capture->advance(kRate);
    QVERIFY(RunEventsUntil([&] { return m_recorder->progress().frames >= kRate; }));

    std::optional<std::future<Run>> stop;
    Run stopped;
    bool stoppedUnderTheBox = false;
    QTimer watch;
    // Whenever the box is open: the command runs; once it has answered and the take is
    // complete, with the box still open, the box is answered.
    watch.callOnTimeout([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        if (!stop) {
            stop = Start({"--stop"});
        } else if (stop->wait_for(0s) == std::future_status::ready && !m_recorder->isRecording()) {
            stopped = stop->get();
            stoppedUnderTheBox = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch.start(10);
    m_window->ShowInformation(QStringLiteral("A message the user has not answered yet."));
    watch.stop();
    QVERIFY(stoppedUnderTheBox);
    QCOMPARE(stopped.status, 0);
    QCOMPARE(m_takes, 1);
    QVERIFY(QFileInfo(path()).size() > 0);
}

void TestRemoteControl::refusedCommandsSayWhy_data() {
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("reason");
    QTest::newRow("record while converting") << false << true << "--record"
                                             << "zelmora: A conversion is running.\n";
    QTest::newRow("record while recording") << true << false << "--record"
                                            << "zelmora: A recording is already running.\n";
    QTest::newRow("stop while idle") << false << false << "--stop"
                                     << "zelmora: No recording is running.\n";
    QTest::newRow("resume while recording") << true << false << "--resume"
                                            << "zelmora: The recording is not paused.\n";
    QTest::newRow("pause while idle") << false << false << "--pause"
                                      << "zelmora: No recording is running.\n";
    QTest::newRow("two commands") << false << false << "--stop --record"
                                  << "zelmora: --record and --stop cannot be given together\n"
                                     "Try 'zelmora --help' for more information.\n";
}

void TestRemoteControl::refusedCommandsSayWhy() {
    QFETCH(bool, recording);
    QFETCH(bool, converting);
    QFETCH(QString, option);
    QFETCH(QString, reason);
    if (recording) {
        WindowControl<QPushButton>(*m_window, "recordStop")->click();
        QVERIFY(m_window->isRecording());
    }
    if (converting) {
        MainWindowState state = m_window->state();
        state.converting = true;
        m_window->setState(state);
    }
    const Run refused = Command(option.split(QLatin1Char(' ')));
    QCOMPARE(refused.output, reason);
    QCOMPARE(refused.status, 2);
    QCOMPARE(m_window->isRecording(), recording);
    QCOMPARE(m_takes, recording ? 1 : 0);
}

// A second plain start shows the running window in front instead of opening another.
void TestRemoteControl::secondStartRaisesTheWindow() {
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    const Run second = Command({});
    QCOMPARE(second.status, 0);
    QCOMPARE(second.output, QString());
    QVERIFY(RunEventsUntil([&] { return QApplication::activeWindow() == m_window.get(); }));
}

// The take a run left behind is told once, with its length, or as missing; its file is kept.
void TestRemoteControl::interruptedTakeIsTold() {
    QVERIFY(!TakeInterruptedLastTime());
    const QString missing = m_folder->filePath(QStringLiteral("Gone.mp3"));
    QVERIFY(WriteTakeState({missing, 128}));
    const std::optional<InterruptedTake> gone = TakeInterruptedLastTime();
    QVERIFY(gone);
    QCOMPARE(
        gone->message,
        QStringLiteral("The last recording was interrupted. Its file %1 is missing.").arg(missing));
    QVERIFY(!TakeInterruptedLastTime());
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_MAIN(TestRemoteControl)
#include "RemoteControlTest.moc"
