// SPDX-License-Identifier: GPL-3.0-or-later
// Logging out, shutting down and Ctrl+C send SIGTERM, SIGHUP and SIGINT: the real session,
// recording on the private sound server in a process of its own, finishes its file and exits
// as after the close box, also while the server does not answer.
#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "PulseServer.h"
#include "RecordedSound.h"

class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void signalFinishesTheTake_data();
    void signalFinishesTheTake();
    void pausedTakeEndsWithItsSoundKept_data();
    void pausedTakeEndsWithItsSoundKept();
    void signalWhileAFrozenServerHoldsTheStopEndsInTime();
    void signalWhileAFrozenServerHoldsTheWindowEndsInTime();
};

namespace {

using Clock = std::chrono::steady_clock;

// The moments "recording <pressed> <second>" names.
struct TakeStart {
    Clock::time_point pressed;
    Clock::time_point secondIn;
};

std::optional<TakeStart> ReadTakeStart(ChildProcess& zelmora) {
    const std::string line = zelmora.readLine();
    if (line.rfind("recording ", 0) != 0) {
        qWarning("%s", line.c_str());
        return std::nullopt;
    }
    const size_t split = line.find(' ', 10);
    return TakeStart{Clock::time_point(Clock::duration(std::stoll(line.substr(10, split - 10)))),
                     Clock::time_point(Clock::duration(std::stoll(line.substr(split + 1))))};
}

// The exit status once the program has exited, or nothing if it has not within `limit`; it is
// killed then.
std::optional<int> ExitWithin(ChildProcess& zelmora, std::chrono::milliseconds limit) {
    std::future<int> status = std::async(std::launch::async, [&zelmora] { return zelmora.wait(); });
    if (status.wait_for(limit) == std::future_status::ready) {
        return status.get();
    }
    zelmora.signal(SIGKILL);
    status.wait();
    return std::nullopt;
}

}  // namespace

void TestTerminationSignals::initTestCase() {
    QVERIFY2(!PulseDir().isEmpty(), "run by ctest, with the private sound server");
    QVERIFY2(Pactl({"info"}), "the private sound server does not answer");
}

void TestTerminationSignals::signalFinishesTheTake_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestTerminationSignals::signalFinishesTheTake() {
    QFETCH(int, number);
    const auto feed = FeedTone();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Take.mp3"));

    ChildProcess zelmora({ZELMORA_RECORD_UNTIL_SIGNALLED, path.toStdString()});
    const std::optional<TakeStart> start = ReadTakeStart(zelmora);
    QVERIFY(start);
    const auto [pressed, secondIn] = *start;
    // At the next N.9 s of the take, when the last buffer is nearly full: all of it is at
    // stake. What counts is the moment measured, not the one aimed at.
    const double since = std::chrono::duration<double>(Clock::now() - pressed).count();
    const double aim = std::max(2.9, std::ceil(since - 0.9) + 0.9);
    std::this_thread::sleep_until(pressed + std::chrono::duration<double>(aim));
    const auto sent = Clock::now();
    zelmora.signal(number);
    QCOMPARE(zelmora.wait(), 0);
    // The sound began after the press and a second or more before the first second was in:
    // the take holds the time from then to the signal.
    const double longest = std::chrono::duration<double>(sent - pressed).count();
    const double shortest = std::chrono::duration<double>(sent - secondIn).count() + 1.0;

    const FfmpegVerdict verdict = CheckWithFfmpeg(path);
    QVERIFY2(verdict.errors.isEmpty(), qPrintable(verdict.errors));
    const RecordedSound take = ReadRecording(path);
    QVERIFY(take.ok());
    qInfo(
        "signalled %.3f s after Record, %.3f s after the sound's latest start: ffprobe %.3f s, "
        "decoded %.3f s",
        longest, shortest, verdict.seconds, take.seconds());
    for (const double seconds : {verdict.seconds, take.seconds()}) {
        QVERIFY2(seconds >= shortest - 0.15 && seconds <= longest + 0.15,
                 qPrintable(QString::number(seconds)));
    }
}

// A take paused two seconds in, then ended by a signal, by the window's end, or killed: the file
// holds the sound from before the pause, and plays.
void TestTerminationSignals::pausedTakeEndsWithItsSoundKept_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("window closed") << "close";
    QTest::newRow("SIGKILL") << "SIGKILL";
}

void TestTerminationSignals::pausedTakeEndsWithItsSoundKept() {
    using namespace std::chrono_literals;
    QFETCH(QString, end);
    const auto feed = FeedTone();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Take.mp3"));

    ChildProcess zelmora({ZELMORA_RECORD_UNTIL_SIGNALLED, path.toStdString(), "--press-on-input"},
                         true);
    const std::optional<TakeStart> start = ReadTakeStart(zelmora);
    QVERIFY(start);
    const auto [pressed, secondIn] = *start;
    std::this_thread::sleep_until(std::max(pressed + 2s, Clock::now()));
    const auto pauseSent = Clock::now();
    zelmora.writeLine("pause");
    QCOMPARE(zelmora.readLine(), std::string("paused"));
    const double longest = std::chrono::duration<double>(Clock::now() - pressed).count();
    const double shortest = std::chrono::duration<double>(pauseSent - secondIn).count() + 1.0;
    // Held: the monitor's stream corked, and the sound before the pause in the file (64 kbit/s
    // are 8000 bytes a second), however long its encoding takes.
    const auto held = [&] {
        return Pactl({"list", "source-outputs"}).value_or(QString()).contains("Corked: yes") &&
               QFileInfo(path).size() >= qint64(8000 * (shortest - 0.15));
    };
    QDeadlineTimer limit(10s);
    while (!held() && !limit.hasExpired()) {
        std::this_thread::sleep_for(20ms);
    }
    QVERIFY(held());
    if (end == "SIGKILL") {
        zelmora.signal(SIGKILL);
        zelmora.wait();
    } else {
        if (end == "close") {
            zelmora.writeLine("close");
        } else {
            zelmora.signal(SIGTERM);
        }
        QCOMPARE(zelmora.wait(), 0);
    }

    const FfmpegVerdict verdict = CheckWithFfmpeg(path);
    QVERIFY2(verdict.errors.isEmpty(), qPrintable(verdict.errors));
    const RecordedSound take = ReadRecording(path);
    QVERIFY(take.ok());
    qInfo("paused %.3f s after Record: decoded %.3f s", longest, take.seconds());
    QVERIFY2(take.seconds() >= shortest - 0.15 && take.seconds() <= longest + 0.15,
             qPrintable(QString::number(take.seconds())));
    QVERIFY(take.tonePresence(440).throughout());
}

// The server stops answering four seconds into the take and Stop comes two seconds later: the
// take is being finished, the program waiting for the server's answer, when SIGTERM comes three
// seconds after Stop with the server still frozen. The program exits with 0 within the two
// seconds a logout allows it, and the take is whole: the four seconds the server delivered.
void TestTerminationSignals::signalWhileAFrozenServerHoldsTheStopEndsInTime() {
    const auto feed = FeedTone();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Take.mp3"));
    ChildProcess zelmora({ZELMORA_RECORD_UNTIL_SIGNALLED, path.toStdString(), "--press-on-input"},
                         true);
    const std::optional<TakeStart> start = ReadTakeStart(zelmora);
    QVERIFY(start);
    // Four seconds in: the first second was in by then.
    std::this_thread::sleep_until(start->secondIn + std::chrono::seconds(3));
    Clock::time_point frozenAt;
    std::optional<int> status;
    double exitSeconds = 0;
    {
        const FrozenPulseServer frozen;
        QVERIFY(frozen.frozen());
        frozenAt = Clock::now();
        std::this_thread::sleep_until(frozenAt + std::chrono::seconds(2));
        zelmora.writeLine("press");
        QCOMPARE(zelmora.readLine(), std::string("pressed Finishing..."));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const auto sent = Clock::now();
        zelmora.signal(SIGTERM);
        status = ExitWithin(zelmora, std::chrono::seconds(10));
        exitSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
    }
    QVERIFY2(status, "the program did not end");
    QCOMPARE(*status, 0);
    const double longest = std::chrono::duration<double>(frozenAt - start->pressed).count();
    const double shortest = std::chrono::duration<double>(frozenAt - start->secondIn).count() + 1.0;
    const FfmpegVerdict verdict = CheckWithFfmpeg(path);
    QVERIFY2(verdict.errors.isEmpty(), qPrintable(verdict.errors));
    const RecordedSound take = ReadRecording(path);
    QVERIFY(take.ok());
    qInfo("SIGTERM to exit %.3f s; frozen %.3f s after Record: ffprobe %.3f s, decoded %.3f s",
          exitSeconds, longest, verdict.seconds, take.seconds());
    // The two seconds, and one more for a loaded machine.
    QVERIFY2(exitSeconds < 3.0, qPrintable(QString::number(exitSeconds)));
    for (const double seconds : {verdict.seconds, take.seconds()}) {
        QVERIFY2(seconds >= shortest - 0.15 && seconds <= longest + 0.15,
                 qPrintable(QString::number(seconds)));
    }
}

// The window's own thread held by the media library: a take plays when the server stops
// answering, and the next Record waits inside the library for the player to let go of the take,
// the library waiting on the server with no bound. Whether SIGTERM finds the window held or
// its end waits so, no take's file is open: the program exits with 0 within the two seconds,
// and the take that played is whole.
void TestTerminationSignals::signalWhileAFrozenServerHoldsTheWindowEndsInTime() {
    const auto feed = FeedTone();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Take.mp3"));
    ChildProcess zelmora({ZELMORA_RECORD_UNTIL_SIGNALLED, path.toStdString(), "--press-on-input"},
                         true);
    const std::optional<TakeStart> start = ReadTakeStart(zelmora);
    QVERIFY(start);
    std::this_thread::sleep_until(start->secondIn + std::chrono::seconds(2));
    const auto stopped = Clock::now();
    zelmora.writeLine("press");
    QCOMPARE(zelmora.readLine(), std::string("pressed Finishing..."));
    QCOMPARE(zelmora.readLine(), std::string("ended"));
    // The take plays: the program's own playback stream stands on the server (it records from a
    // source, so this is its only sink input). A sanitizer build on a loaded machine can be slow
    // to start the media library's pipeline: the bound is only the failure's limit.
    const QString own = QStringLiteral("application.process.id = \"%1\"").arg(zelmora.pid());
    QString sinkInputs;
    const auto playing = [&] {
        sinkInputs = Pactl({"list", "sink-inputs"}).value_or(QString());
        return sinkInputs.contains(own);
    };
    // What the wait saw is the verdict: asking the server again races the stream it found.
    const auto ended = Clock::now();
    const auto limit = ended + std::chrono::seconds(60);
    bool played = false;
    while (!(played = playing()) && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    QVERIFY2(played, qPrintable(sinkInputs));
    qInfo("the take played %.3f s after it ended",
          std::chrono::duration<double>(Clock::now() - ended).count());
    std::optional<int> status;
    double exitSeconds = 0;
    {
        const FrozenPulseServer frozen;
        QVERIFY(frozen.frozen());
        zelmora.writeLine("press");
        const auto sent = Clock::now();
        zelmora.signal(SIGTERM);
        status = ExitWithin(zelmora, std::chrono::seconds(10));
        exitSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
    }
    QVERIFY2(status, "the program did not end");
    QCOMPARE(*status, 0);
    const double longest = std::chrono::duration<double>(stopped - start->pressed).count();
    const double shortest = std::chrono::duration<double>(stopped - start->secondIn).count() + 1.0;
    const FfmpegVerdict verdict = CheckWithFfmpeg(path);
    QVERIFY2(verdict.errors.isEmpty(), qPrintable(verdict.errors));
    const RecordedSound take = ReadRecording(path);
    QVERIFY(take.ok());
    qInfo("SIGTERM to exit %.3f s; Stop %.3f s after Record: ffprobe %.3f s, decoded %.3f s",
          exitSeconds, longest, verdict.seconds, take.seconds());
    QVERIFY2(exitSeconds < 3.0, qPrintable(QString::number(exitSeconds)));
    for (const double seconds : {verdict.seconds, take.seconds()}) {
        QVERIFY2(seconds >= shortest - 0.15 && seconds <= longest + 0.15,
                 qPrintable(QString::number(seconds)));
    }
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "TerminationSignalsTest.moc"
