// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with a take playing in its player while the private sound server stops
// answering (stopped with SIGSTOP through the test support's guard): the real capture layer,
// recorder, LAME and player.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "AnswerTimeout.h"
#include "COcx1.h"
#include "ChildProcess.h"
#include "EventLoopWait.h"
#include "MainWindowProbe.h"
#include "PlayerBesideCapture.h"
#include "ProcessEnd.h"
#include "PulseCaptureSystem.h"
#include "PulseServer.h"
#include "RecordedSound.h"
#include "Recorder.h"
#include "ServerFreeze.h"
#include "WindowScript.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The freeze while Record is pressed: past the answer bound, so that the take's wait for the
// server ends in its failure while the server is still frozen, and a little more.
constexpr auto kRecordFreeze = kAnswerTimeout + 3s;
// The freeze while the window closes: past the longest the window may take to close.
constexpr auto kCloseBound = 3s;
constexpr auto kCloseFreeze = kCloseBound + 1s;
// The longest the window may go without serving its events while the server is frozen: far
// below either freeze.
constexpr double kLongestGap = 1.0;

}  // namespace

class TestZelmoraDlgFrozenPlayer : public QObject {
    Q_OBJECT

private slots:
    void playingWhileTheServerFreezes();

private:
    // The information page from a port where nothing listens: it plays no part here.
    const QString m_infoAddress = QStringLiteral("http://127.0.0.1:1/info.php?n=zelmora");
};

// A take plays in the player when the server stops answering and Record is pressed: the window
// goes on serving all through the freeze (its player let go of the take on a thread of its own,
// held there by the server), the take that cannot reach the server is told of, and once the
// server answers again the next take records and plays. The server then stops answering again
// while that take plays and the window closes: at once, the player's thread left behind; it
// ends once the server answers.
void TestZelmoraDlgFrozenPlayer::playingWhileTheServerFreezes() {
    const std::unique_ptr<ChildProcess> tone = FeedTone();
    PulseCaptureSystem sound;
    auto dialog = std::make_unique<CZelmoraDlg>(sound, m_infoAddress);
    dialog->OnInitDialog();
    Recorder recorder(sound);
    ConnectMainWindow(*dialog, recorder);
    SetWindowControlText(*dialog, "inputSource", QStringLiteral("Monitor of Zelmora-Null"));
    QCOMPARE(WindowControlText(*dialog, "inputSource"), QStringLiteral("Monitor of Zelmora-Null"));
    auto* recordStop = WindowControl<QPushButton>(*dialog, "recordStop");
    const auto* player = WindowControl<COcx1>(*dialog, "player");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = QDir(folder.path()).filePath("First.mp3");
    const QString second = QDir(folder.path()).filePath("Second.mp3");
    const BoxAnswers answers;
    const auto idle = [&] { return !dialog->isRecording() && !recorder.isRecording(); };
    const auto playing = [&](const QString& path) {
        return player->settings().URL == path &&
               player->media().state == COcx1::Media::State::Playing &&
               player->media().position > 200;
    };

    std::optional<FreezeFor> frozen;
    std::optional<EventLoopGaps> gaps;
    bool modal = false, froze = false, frozeAgain = false, servedFrozen = false;
    Clock::time_point frozenAt, pressed, closing;
    double pressReturned = -1, servedAfter = -1, longestGap = -1;
    QStringList toldWhileFrozen;
    Script script;
    script
        .when([&] { return dialog->isActiveWindow(); },
              [&] {
                  modal = RunsModally(*dialog);
                  SetWindowControlText(*dialog, "outputPath", first);
                  recordStop->click();
              })
        .when([&] { return recorder.progress().seconds() >= 2.0; }, [&] { recordStop->click(); })
        .when([&] { return idle() && playing(first); },
              [&] {
                  frozen.emplace(kRecordFreeze);
                  froze = frozen->frozen();
                  frozenAt = Clock::now();
                  gaps.emplace();
                  SetWindowControlText(*dialog, "outputPath", second);
                  pressed = Clock::now();
                  recordStop->click();
                  pressReturned = SecondsSince(pressed);
              })
        // The next step, while the server is still frozen.
        .when([] { return true; },
              [&] {
                  servedAfter = SecondsSince(pressed);
                  servedFrozen = Clock::now() - frozenAt < kRecordFreeze;
              })
        .when([&] { return Clock::now() - frozenAt >= kRecordFreeze; },
              [&] {
                  longestGap = gaps->longestSeconds();
                  gaps.reset();
                  toldWhileFrozen = answers.told();
                  frozen.reset();
              })
        .when(idle,
              [&] {
                  SetWindowControlText(*dialog, "outputPath", second);
                  recordStop->click();
              })
        .when([&] { return recorder.progress().seconds() >= 1.0; }, [&] { recordStop->click(); })
        .when([&] { return idle() && playing(second); },
              [&] {
                  frozen.emplace(kCloseFreeze);
                  frozeAgain = frozen->frozen();
                  frozenAt = Clock::now();
                  closing = Clock::now();
                  dialog->done(QDialog::Accepted);
              });
    script.start();
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    const double closedIn = SecondsSince(closing);
    dialog.reset();
    const double goneIn = SecondsSince(closing);
    const bool stillFrozen = Clock::now() - frozenAt < kCloseFreeze;
    const int leftBehind = COcx1::threadsStillEnding();
    frozen.reset();

    QCOMPARE(script.done(), size_t(8));
    QVERIFY(modal);
    QVERIFY(froze);
    QVERIFY(frozeAgain);
    qInfo(
        "Record returned in %.3f s and the window served again %.3f s after it; the event "
        "loop's longest gap while frozen %.3f s; closed in %.3f s, gone in %.3f s",
        pressReturned, servedAfter, longestGap, closedIn, goneIn);
    QVERIFY2(servedFrozen && servedAfter < kLongestGap, qPrintable(QString::number(servedAfter)));
    QVERIFY2(longestGap < kLongestGap, qPrintable(QString::number(longestGap)));
    // The take that Record began while frozen could not reach the server, and said so.
    QVERIFY2(!toldWhileFrozen.isEmpty(), "nothing told of the take begun while frozen");
    qInfo("Told while frozen: %s", qPrintable(toldWhileFrozen.join('|')));
    QVERIFY2(goneIn < std::chrono::duration<double>(kCloseBound).count() && stillFrozen,
             qPrintable(QString::number(goneIn)));
    // The player's thread, left to the server, ends once it answers again.
    QCOMPARE(leftBehind, 1);
    QVERIFY(RunEventsUntil([] { return COcx1::threadsStillEnding() == 0; }));

    const RecordedSound take = ReadRecording(second);
    QVERIFY(take.ok());
    QVERIFY2(take.seconds() >= 1.0 - 0.15, qPrintable(QString::number(take.seconds())));
    QVERIFY(ReadRecording(first).ok());
}

// As QTEST_MAIN, but the process ends as the program does once the test and the application
// object are gone: the player here has played, and its sound backend is not safe to tear down
// at exit (ProcessEnd.h).
int main(int argc, char* argv[]) {
    int status = 0;
    {
        QApplication application(argc, argv);
        TestZelmoraDlgFrozenPlayer test;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&test, argc, argv);
    }
    EndProcess(status);
}

#include "ZelmoraDlgFrozenPlayerTest.moc"
