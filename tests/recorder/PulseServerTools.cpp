#include "PulseServerTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString PulseDir() {
    return qEnvironmentVariable("ZELMORA_PULSE_DIR");
}

bool StartPulseServer() {
    const QString script =
        QFileInfo(qEnvironmentVariable("ZELMORA_FEED_TONE")).dir().filePath("private-server.sh");
    return QProcess::execute(script, {"start", PulseDir()}) == 0;
}

long PulseServerPid() {
    QFile file(PulseDir() + "/pulse/pid");
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return file.readAll().trimmed().toLong();
}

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

std::unique_ptr<ChildProcess> FeedTone(int frequency) {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{qEnvironmentVariable("ZELMORA_FEED_TONE").toStdString(),
                                 PulseDir().toStdString(), std::to_string(frequency)});
}

std::unique_ptr<ChildProcess> FeedToneInto(const QString& sink, int frequency) {
    const QString pipeline =
        QString(
            "ffmpeg -hide_banner -loglevel error -f lavfi -i sine=frequency=%1:sample_rate=44100 "
            "-ac 2 -f s16le - | pacat --latency-msec=20 --format=s16le --rate=44100 "
            "--channels=2 -d %2")
            .arg(frequency)
            .arg(sink);
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c", pipeline.toStdString()});
}
