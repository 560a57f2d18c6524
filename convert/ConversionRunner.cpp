// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversionRunner.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ConverterCommand.h"

namespace {

// The messages are the command's to tell, and keep its translation context.
// How long a converter asked to stop may take to end before it is killed.
constexpr std::chrono::milliseconds kKillDelay{2000};

ConversionOutcome failure(const QString& reason) {
    return {ConversionOutcome::End::Failed,
            QCoreApplication::translate("Converter", "The conversion failed: %1").arg(reason)};
}

// ffmpeg names the file it writes in its messages; the user knows only the target.
QString nameTheTarget(QString line, const QString& temporary, const QString& target) {
    return line.replace(temporary, target)
        .replace(QFileInfo(temporary).fileName(), QFileInfo(target).fileName());
}

ConversionOutcome describeFailure(const ProcessResult& result, const QString& temporary,
                                  const QString& target) {
    switch (result.end) {
        case ProcessResult::End::NotStarted:
            return {
                ConversionOutcome::End::Failed,
                QCoreApplication::translate("Converter",
                                            "The converter \"ffmpeg\" could not be started. Please "
                                            "install FFmpeg and try again.")};
        case ProcessResult::End::Stopped:
            return {ConversionOutcome::End::Stopped,
                    QCoreApplication::translate("Converter", "The conversion was stopped.")};
        case ProcessResult::End::Crashed:
            return failure(
                QCoreApplication::translate("Converter", "ffmpeg stopped unexpectedly."));
        case ProcessResult::End::Exited:
            break;
    }
    if (result.lastLines.isEmpty()) {
        return failure(QCoreApplication::translate("Converter", "ffmpeg ended with code %1.")
                           .arg(result.exitCode));
    }
    return failure(nameTheTarget(result.lastLines.last(), temporary, target));
}

}  // namespace

void OutputTail::append(const QByteArray& bytes) {
    // Split on bytes, not characters: a piece may end inside a UTF-8 sequence, and the
    // line ends are plain ASCII bytes that no sequence contains.
    for (const char byte : bytes) {
        if (byte == '\n' || byte == '\r') {
            endLine();
        } else if (pending_.size() < kMaxLineBytes) {
            pending_.append(byte);
        }
    }
}

QStringList OutputTail::lines() const {
    QStringList all = lines_;
    const QString unfinished = QString::fromUtf8(pending_).trimmed();
    if (!unfinished.isEmpty()) {
        all << unfinished;
        if (all.size() > kKeptLines) {
            all.removeFirst();
        }
    }
    return all;
}

void OutputTail::endLine() {
    const QString line = QString::fromUtf8(pending_).trimmed();
    pending_.clear();
    if (line.isEmpty()) {
        return;
    }
    lines_ << line;
    if (lines_.size() > kKeptLines) {
        lines_.removeFirst();
    }
}

ProcessResult RunHiddenProcess(const QString& program, const QStringList& arguments,
                               std::stop_token stop, const OutputPiece& onOutput,
                               const OutputPiece& onError) {
    ProcessResult result;
    if (stop.stop_requested()) {
        result.end = ProcessResult::End::Stopped;
        return result;
    }

    // The process belongs to this thread and is driven by this thread's own loop, which wakes
    // only when output arrives, the process ends or a stop is asked for: no polling.
    QEventLoop loop;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    OutputTail tail;
    const auto readError = [&tail, &process, &onError] {
        const QByteArray piece = process.readAllStandardError();
        tail.append(piece);
        if (onError) {
            onError(piece);
        }
    };
    const auto readOutput = [&process, &onOutput] {
        const QByteArray piece = process.readAllStandardOutput();
        if (onOutput) {
            onOutput(piece);
        }
    };
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, readError);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, readOutput);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer killer;
    killer.setSingleShot(true);
    killer.setInterval(kKillDelay);
    QObject::connect(&killer, &QTimer::timeout, &process, &QProcess::kill);

    // The program ends with this one, however this one ends (a kill included), rather than
    // writing on for nobody. Only calls that are safe between fork and exec.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
    });
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        return result;
    }
    {
        // Runs on the thread that asks to stop (at once, when that was before this point); the
        // request reaches the process through this thread's loop.
        std::stop_callback onStop(stop, [&loop, &process, &killer] {
            QMetaObject::invokeMethod(
                &loop,
                [&process, &killer] {
                    process.terminate();
                    killer.start();
                },
                Qt::QueuedConnection);
        });
        // A process that has ended already has quit no loop yet.
        if (process.state() != QProcess::NotRunning) {
            loop.exec();
        }
    }
    readError();
    readOutput();

    result.lastLines = tail.lines();
    if (stop.stop_requested()) {
        result.end = ProcessResult::End::Stopped;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        result.end = ProcessResult::End::Crashed;
    } else {
        result.end = ProcessResult::End::Exited;
        result.exitCode = process.exitCode();
    }
    return result;
}

namespace {

// Hands each whole line of `piece` to `line`, keeping an unfinished one in `pending`, at most
// OutputTail::kMaxLineBytes of it.
template <class Line>
void splitLines(QByteArray& pending, const QByteArray& piece, Line line) {
    for (const char byte : piece) {
        if (byte == '\n' || byte == '\r') {
            line(std::exchange(pending, {}));
        } else if (pending.size() < OutputTail::kMaxLineBytes) {
            pending.append(byte);
        }
    }
}

}  // namespace

void ConversionProgress::appendLog(const QByteArray& piece) {
    splitLines(logPending_, piece, [this](const QByteArray& line) { logLine(line); });
}

void ConversionProgress::appendReport(const QByteArray& piece) {
    splitLines(reportPending_, piece, [this](const QByteArray& line) { reportLine(line); });
}

void ConversionProgress::logLine(const QByteArray& line) {
    if (lengthUs_ > 0) {
        return;
    }
    // "  Duration: 00:00:30.04, start: 0.025057, bitrate: 128 kb/s"; "N/A" when unknown.
    const QRegularExpression duration(
        QStringLiteral("^\\s*Duration: (\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d)"));
    const QRegularExpressionMatch match = duration.match(QString::fromLatin1(line));
    if (!match.hasMatch()) {
        return;
    }
    const qint64 hours = match.captured(1).left(6).toLongLong();
    const qint64 centis =
        ((hours * 60 + match.captured(2).toLongLong()) * 60 + match.captured(3).toLongLong()) *
            100 +
        match.captured(4).toLongLong();
    lengthUs_ = centis * 10000;
}

void ConversionProgress::reportLine(const QByteArray& line) {
    if (line.startsWith("out_time_us=")) {
        bool ok = false;
        const qint64 done = line.mid(12).toLongLong(&ok);
        if (ok && done >= 0) {
            doneUs_ = done;
        }
    } else if (line == "progress=end") {
        ended_ = true;
    }
}

int ConversionProgress::percent() const {
    if (lengthUs_ <= 0) {
        return -1;
    }
    if (ended_) {
        return 100;
    }
    return int(std::min<qint64>(doneUs_ * 100 / lengthUs_, 100));
}

QString temporaryTargetPath(const QString& target) {
    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    QString candidate;
    do {
        const quint32 tag = QRandomGenerator::global()->generate();
        candidate = folder.filePath(QStringLiteral(".zelmora-%1-%2")
                                        .arg(tag, 8, 16, QLatin1Char('0'))
                                        .arg(targetInfo.fileName()));
    } while (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink());
    return candidate;
}

bool isSameFile(const QString& first, const QString& second) {
    struct stat firstStatus {};
    struct stat secondStatus {};
    if (::stat(QFile::encodeName(first).constData(), &firstStatus) != 0 ||
        ::stat(QFile::encodeName(second).constData(), &secondStatus) != 0) {
        return false;
    }
    return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

QStringList runnerArguments() {
    return {QStringLiteral("-y"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
            QStringLiteral("-stats_period"), QStringLiteral("0.001")};
}

namespace {

// A write lock on the whole file, held by its open file description: it goes when that
// descriptor is closed or this process ends, however it ends. Never waits.
bool lockWholeFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool isTemporaryName(const QString& name) {
    const QRegularExpression pattern(QStringLiteral("^\\.zelmora-[0-9a-f]{8}-.+$"));
    return pattern.match(name).hasMatch();
}

// The converter's output file, made and locked here before the converter writes into it (it
// is told to overwrite it), and held until the conversion is over: while the lock is held, a
// later run knows that the file is still being written. It appears under its name already
// locked (an unnamed file linked in) where the file system can do so.
class HeldTemporary {
public:
    explicit HeldTemporary(const QString& target) {
        const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            path_ = temporaryTargetPath(target);
            const QByteArray name = QFile::encodeName(path_);
            int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd >= 0) {
                const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
                if (!lockWholeFile(fd) || ::linkat(AT_FDCWD, self.constData(), AT_FDCWD,
                                                   name.constData(), AT_SYMLINK_FOLLOW) != 0) {
                    error_ = errno;
                    ::close(fd);
                    continue;
                }
            } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
                fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                            0666);
                if (fd < 0) {
                    error_ = errno;
                    continue;
                }
                if (!lockWholeFile(fd)) {
                    error_ = errno;
                    ::unlink(name.constData());
                    ::close(fd);
                    continue;
                }
            } else {
                error_ = errno;
                break;
            }
            fd_ = fd;
        }
    }
    ~HeldTemporary() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

    bool made() const { return fd_ >= 0; }
    QString why() const { return QString::fromLocal8Bit(std::strerror(error_)); }
    const QString& path() const { return path_; }

private:
    int fd_ = -1;
    int error_ = 0;
    QString path_;
};

}  // namespace

void removeAbandonedTemporaries(const QString& folder) {
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".zelmora-*")},
                                            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isTemporaryName(name)) {
            continue;
        }
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        // Ours, a plain file, written by no one any more, and still the file at that name.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            lockWholeFile(fd) && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}

ConversionOutcome convertRecording(const ConversionJob& job, std::stop_token stop,
                                   const ConversionProgressed& progressed) {
    removeAbandonedTemporaries(QFileInfo(job.target).absolutePath());
    const HeldTemporary held(job.target);
    if (!held.made()) {
        return failure(QStringLiteral("%1: %2").arg(
            QDir::toNativeSeparators(QFileInfo(job.target).absoluteFilePath()), held.why()));
    }
    const QString& temporary = held.path();
    ConversionProgress progress;
    int told = -1;
    const auto tell = [&progress, &told, &progressed] {
        const int percent = progress.percent();
        if (progressed && percent >= 0 && percent != told) {
            told = percent;
            progressed(percent);
        }
    };
    const ProcessResult result = RunHiddenProcess(
        QStringLiteral("ffmpeg"),
        runnerArguments() + converterArguments(job.recording, job.format, job.bitrate, temporary),
        stop,
        [&progress, &tell](const QByteArray& piece) {
            progress.appendReport(piece);
            tell();
        },
        [&progress, &tell](const QByteArray& piece) {
            progress.appendLog(piece);
            tell();
        });

    const bool converted = result.end == ProcessResult::End::Exited && result.exitCode == 0;
    if (!converted) {
        QFile::remove(temporary);
        return describeFailure(result, temporary, job.target);
    }
    if (QFileInfo(temporary).size() == 0) {
        QFile::remove(temporary);
        return failure(QCoreApplication::translate("Converter", "ffmpeg wrote no file."));
    }
    // rename(2), not QFile::rename: it replaces the target in one step, so that the target is
    // the old file or the whole new one at every moment; the user has agreed to replace it.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(job.target).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        return failure(QCoreApplication::translate("Converter", "%1 could not be saved: %2")
                           .arg(job.target, QString::fromStdString(error.message())));
    }
    // Where it went, on a line of its own.
    return {ConversionOutcome::End::Converted,
            QCoreApplication::translate("Converter", "Converted and Saved") + QLatin1Char('\n') +
                QDir::toNativeSeparators(QFileInfo(job.target).absoluteFilePath())};
}
