// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on the private sound server and a session bus of the test's own: --record
// with none running starts it recording, a second plain start hands over to it and exits, and
// after kill -9 mid-take the next start tells where the take is and how long, the file as the
// killed program left it.
#include <signal.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DesktopBusStandIns.h"
#include "EventLoopWait.h"
#include "PulseServer.h"
#include "RecordedSound.h"
#include "TakeStateFile.h"
#include "ZelmoraApp.h"

namespace {

using namespace std::chrono_literals;

struct Run {
    int status = -1;
    QString output;
};

Run Command(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", ZELMORA_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess program(command);
    Run run;
    run.output = QString::fromStdString(program.readAll());
    run.status = program.wait();
    return run;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestRemoteProgram : public QObject {
    Q_OBJECT

private slots:
    void recordStartsTheProgramAndAKilledTakeIsFoundAgain();
};

void TestRemoteProgram::recordStartsTheProgramAndAKilledTakeIsFoundAgain() {
    QVERIFY2(!PulseDir().isEmpty(), "run by ctest, with the private sound server");
    const PrivateBus bus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.address()));
    const auto feed = FeedTone();

    // The program's own main(), with the sanitizers' settings for its player's media stack.
    ChildProcess first({ZELMORA_PROGRAM_WITH_PLAYER, "--record"});
    // Recording, with what it wrote pushed to the disk: it syncs every two seconds.
    Run status;
    QString path;
    QVERIFY(RunEventsUntil(
        [&] {
            status = Command({"--status"});
            const QStringList fields = status.output.trimmed().split(QLatin1Char('\t'));
            if (status.status != 0 || fields.size() < 3 || fields[0] != "recording" ||
                fields[1].toInt() < 3) {
                return false;
            }
            path = fields[2];
            return true;
        },
        60s));
    QVERIFY(QFileInfo(path).isAbsolute());
    QCOMPARE(ReadTakeState().value_or(TakeState{}).path, path);

    const Run second = Command({});
    QCOMPARE(second.status, 0);
    QVERIFY(Command({"--status"}).output.startsWith("recording\t"));

    first.signal(SIGKILL);
    QCOMPARE(first.wait(), -1);
    const QByteArray left = Contents(path);
    QVERIFY(!left.isEmpty());

    // The next start: what it tells, with the take's length as a player hears it.
    const std::optional<InterruptedTake> told = TakeInterruptedLastTime();
    QVERIFY(told);
    const RecordedSound take = ReadRecording(path);
    QVERIFY(take.ok());
    const QRegularExpression message(
        "^The last recording was interrupted\\. What was recorded until then is in (.+) "
        "\\((\\d+):(\\d\\d)\\)\\.$");
    const QRegularExpressionMatch match = message.match(told->message);
    QVERIFY2(match.hasMatch(), qPrintable(told->message));
    QCOMPARE(match.captured(1), path);
    const int seconds = match.captured(2).toInt() * 60 + match.captured(3).toInt();
    qInfo("told %d s, the take decodes to %.3f s", seconds, take.seconds());
    QVERIFY(std::abs(seconds - take.seconds()) <= 1.0);
    QCOMPARE(told->folder, QFileInfo(path).absolutePath());
    // Once only; the take's file as it was.
    QVERIFY(!TakeInterruptedLastTime());
    QCOMPARE(Contents(path), left);
}

QTEST_GUILESS_MAIN(TestRemoteProgram)
#include "RemoteProgramTest.moc"
