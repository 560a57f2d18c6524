/*
 * Runs the helper programs that the sound tests need: a private PulseAudio server, pactl queries
 * and tone generators. The server's folder and the tone feeder come from environment variables,
 * which must be set beforehand. A tone plays for as long as its SessionProcess is held, since
 * destroying that ends the whole process group.
 */
#include "PulseServerTools.h"

#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

SessionProcess::SessionProcess(const QString& program, const QStringList& arguments) {
    // Runs in the child before the program starts. setsid() makes the child lead a new process
    // group whose id is its own pid, which the destructor relies on.
    process_.setChildProcessModifier([] { ::setsid(); });
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(program, arguments);
    process_.waitForStarted();
}

SessionProcess::~SessionProcess() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // A negative pid addresses the whole group, so for a shell pipeline the signal reaches ffmpeg
    // and pacat as well as sh.
    const auto group = -static_cast<pid_t>(process_.processId());
    ::kill(group, SIGTERM);
    if (!process_.waitForFinished(5000)) {
        ::kill(group, SIGKILL);
        process_.waitForFinished(5000);
    }
}

QString PulseDir() {
    return qEnvironmentVariable("ZELMORA_PULSE_DIR");
}

bool StartPulseServer() {
    const QString script =
        QFileInfo(qEnvironmentVariable("ZELMORA_FEED_TONE")).dir().filePath("private-server.sh");
    return QProcess::execute(script, {"start", PulseDir()}) == 0;
}

// Gives 0 when the pid file cannot be opened or does not hold a number.
long PulseServerPid() {
    QFile file(PulseDir() + "/pulse/pid");
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return file.readAll().trimmed().toLong();
}

// An empty string means success without output; nullopt means pactl did not start, ran past 10
// seconds, crashed or returned an error.
std::optional<QString> Pactl(const QStringList& arguments) {
    QProcess pactl;
    pactl.start("pactl", arguments);
    if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        qWarning("pactl %s failed: %s", qPrintable(arguments.join(' ')),
                 pactl.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

std::unique_ptr<SessionProcess> FeedTone(int frequency) {
    return std::make_unique<SessionProcess>(qEnvironmentVariable("ZELMORA_FEED_TONE"),
                                            QStringList{PulseDir(), QString::number(frequency)});
}

std::unique_ptr<SessionProcess> FeedToneInto(const QString& sink, int frequency) {
    const QString pipeline =
        QString(
            "ffmpeg -hide_banner -loglevel error -f lavfi -i sine=frequency=%1:sample_rate=44100 "
            "-ac 2 -f s16le - | pacat --latency-msec=20 --format=s16le --rate=44100 "
            "--channels=2 -d %2")
            .arg(frequency)
            .arg(sink);
    return std::make_unique<SessionProcess>("sh", QStringList{"-c", pipeline});
}
