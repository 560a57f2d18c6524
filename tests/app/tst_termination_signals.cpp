// SPDX-License-Identifier: GPL-3.0-or-later
// Logging out, shutting down and Ctrl+C send SIGTERM, SIGHUP and SIGINT: the real session,
// recording on the private sound server in a process of its own, finishes its file and exits
// as after the close box.
#include <signal.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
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
};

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
    using Clock = std::chrono::steady_clock;
    const auto feed = FeedTone();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Take.mp3"));

    ChildProcess zelmora({ZELMORA_RECORD_UNTIL_SIGNALLED, path.toStdString()});
    const std::string line = zelmora.readLine();
    QVERIFY2(line.rfind("recording ", 0) == 0, line.c_str());
    const size_t split = line.find(' ', 10);
    const Clock::time_point pressed{Clock::duration(std::stoll(line.substr(10, split - 10)))};
    const Clock::time_point secondIn{Clock::duration(std::stoll(line.substr(split + 1)))};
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

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
