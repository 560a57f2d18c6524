// SPDX-License-Identifier: GPL-3.0-or-later
// The main window while the private sound server stops answering (stopped with SIGSTOP through
// the test support's guard): the real capture layer, recorder, LAME and player, ffmpeg to check
// the file.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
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
#include <sstream>
#include <stop_token>
#include <thread>

#include "AnswerTimeout.h"
#include "COcx1.h"
#include "ChildProcess.h"
#include "EventLoopWait.h"
#include "MainWindowProbe.h"
#include "PlayerBesideCapture.h"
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

// Stop comes this long into the freeze.
constexpr auto kStopIntoFreeze = 2s;
// The longest Stop may take to leave the window idle: the answer bound, then the file written
// out, which may take a while on a busy disk.
constexpr auto kStopToIdleBound = kAnswerTimeout + 5s;
// The server stays frozen until the window has had all of that to go idle, and a second more:
// a window that waited for the server to answer would go idle only after the bound.
constexpr auto kFreeze = kStopIntoFreeze + kStopToIdleBound + 1s;

}  // namespace

class TestZelmoraDlgFrozenServer : public QObject {
    Q_OBJECT

private slots:
    void stopWhileTheServerIsFrozen_data();
    void stopWhileTheServerIsFrozen();

private:
    // The information page from a port where nothing listens: it plays no part here.
    const QString m_infoAddress = QStringLiteral("http://127.0.0.1:1/info.php?n=zelmora");
};

void TestZelmoraDlgFrozenServer::stopWhileTheServerIsFrozen_data() {
    QTest::addColumn<bool>("earlierTake");  // the player already made and handed a take
    QTest::newRow("first take") << false;
    QTest::newRow("second take") << true;
}

// The server stops answering four seconds into a take and stays stopped for 13 s (kFreeze); Stop
// comes two seconds into the freeze. Stop returns at once and the window says the take is being
// finished and goes on serving its events; within the answer bound the take is complete and
// in the player, and the message tells the two seconds the server never delivered. The player
// is made on the first take while the server answers; on a second take the first made it.
void TestZelmoraDlgFrozenServer::stopWhileTheServerIsFrozen() {
    QFETCH(bool, earlierTake);
    const std::unique_ptr<ChildProcess> tone = FeedTone();
    PulseCaptureSystem sound;
    CZelmoraDlg dialog(sound, m_infoAddress);
    dialog.OnInitDialog();
    Recorder recorder(sound);
    ConnectMainWindow(dialog, recorder);
    SetWindowControlText(dialog, "inputSource", QStringLiteral("Monitor of Zelmora-Null"));
    QCOMPARE(WindowControlText(dialog, "inputSource"), QStringLiteral("Monitor of Zelmora-Null"));
    auto* recordStop = WindowControl<QPushButton>(dialog, "recordStop");
    const auto* player = WindowControl<COcx1>(dialog, "player");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString earlier = QDir(folder.path()).filePath("Earlier.mp3");
    const QString path = QDir(folder.path()).filePath("Recording.mp3");
    const BoxAnswers answers;
    const auto idle = [&] { return !dialog.isRecording() && !recorder.isRecording(); };

    QString earlierPlayed;
    QStringList toldOfEarlier;
    std::chrono::system_clock::time_point pressedAt;
    Clock::time_point pressed, soundBy, frozenAt, stopped;
    std::optional<FreezeFor> frozen;
    bool froze = false, modal = false;
    std::optional<EventLoopGaps> gaps;
    double stopReturned = 0, stopToIdle = -1, longestGap = 0;
    QString caption;
    const auto idleBound = std::chrono::milliseconds(kAnswerTimeout) + 10s;
    Script script;
    script.when([&] { return dialog.isActiveWindow(); },
                [&] {
                    modal = RunsModally(dialog);
                    if (earlierTake) {
                        SetWindowControlText(dialog, "outputPath", earlier);
                        recordStop->click();
                    }
                });
    if (earlierTake) {
        script
            .when([&] { return recorder.progress().seconds() >= 1.0; },
                  [&] { recordStop->click(); })
            .when(idle, [&] {
                earlierPlayed = player->settings().URL;
                toldOfEarlier = answers.told();
            });
    }
    script
        .when([] { return true; },
              [&] {
                  SetWindowControlText(dialog, "outputPath", path);
                  pressedAt = std::chrono::system_clock::now();
                  pressed = Clock::now();
                  recordStop->click();
              })
        // The sound began after the press and, by the time its first stretch was counted, that
        // stretch ago: a slow build reaches the sound later after the press.
        .when([&] { return recorder.progress().frames > 0; },
              [&] {
                  soundBy = Clock::now() -
                            std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(recorder.progress().seconds()));
              })
        .when([&] { return recorder.progress().seconds() >= 4.0; },
              [&] {
                  frozen.emplace(kFreeze);
                  froze = frozen->frozen();
                  frozenAt = Clock::now();
              })
        .when([&] { return Clock::now() - frozenAt >= kStopIntoFreeze; },
              [&] {
                  gaps.emplace();
                  stopped = Clock::now();
                  recordStop->click();
                  stopReturned = SecondsSince(stopped);
                  caption = WindowControlText(dialog, "recordStop");
              })
        .when([&] { return idle() || Clock::now() - stopped > idleBound; },
              [&] { stopToIdle = idle() ? SecondsSince(stopped) : -1; })
        // Still frozen, the window holds the take in its player and goes on serving.
        .when([&] { return Clock::now() - frozenAt >= kFreeze; },
              [&] {
                  longestGap = gaps->longestSeconds();
                  frozen.reset();
                  dialog.done(QDialog::Accepted);
              });
    script.start();
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(script.done(), size_t(earlierTake ? 9 : 7));
    QVERIFY(modal);
    if (earlierTake) {
        QCOMPARE(earlierPlayed, earlier);
        QVERIFY2(toldOfEarlier.isEmpty(), qPrintable(toldOfEarlier.join('|')));
    }
    QVERIFY(froze);
    qInfo("Stop returned in %.3f s, idle %.3f s after it; the event loop's longest gap %.3f s",
          stopReturned, stopToIdle, longestGap);
    QCOMPARE(caption, QStringLiteral("Finishing..."));
    // Idle once the answer bound has passed and the file is on the disk, before the server
    // answers again.
    QVERIFY2(
        stopToIdle >= 0 && stopToIdle < std::chrono::duration<double>(kStopToIdleBound).count(),
        qPrintable(QString::number(stopToIdle)));
    QCOMPARE(player->settings().URL, path);

    const double pressedToStop = std::chrono::duration<double>(stopped - pressed).count();
    const double soundToStop = std::chrono::duration<double>(stopped - soundBy).count();
    const double frozenToStop = std::chrono::duration<double>(stopped - frozenAt).count();
    const double lost = LostSecondsTold(answers.told());
    const RecordedSound take = ReadRecording(path);
    QVERIFY(take.ok());
    const FfmpegVerdict verdict = CheckWithFfmpeg(path);
    QVERIFY2(verdict.errors.isEmpty(), qPrintable(verdict.errors));
    qInfo(
        "Stop %.3f s after Record, %.3f s into the freeze: file %.3f s (ffprobe %.3f s), told "
        "lost %.3f s",
        pressedToStop, frozenToStop, take.seconds(), verdict.seconds, lost);
    QVERIFY2(qAbs(lost - frozenToStop) < 0.3, qPrintable(answers.told().join('|')));
    QVERIFY2(take.seconds() >= 4.0 - 0.15, qPrintable(QString::number(take.seconds())));
    for (const double seconds : {take.seconds(), verdict.seconds}) {
        QVERIFY2(seconds + lost >= soundToStop - 0.15 && seconds + lost <= pressedToStop + 0.15,
                 qPrintable(QString::number(seconds)));
    }
    // The tone all through what the server delivered: where it is missing, what is there
    // instead, and whether the feed ran dry then.
    const TonePresence presence = take.tonePresence(440);
    std::ostringstream presenceTold;
    presenceTold << presence << "\n" << FeedDropoutsSince(pressedAt);
    QVERIFY2(ToneHeldOrFeedRanDry(presence, pressedAt), presenceTold.str().c_str());
}

QTEST_MAIN(TestZelmoraDlgFrozenServer)
#include "ZelmoraDlgFrozenServerTest.moc"
