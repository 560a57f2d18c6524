// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConversionRunner.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <system_error>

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
                               std::stop_token stop) {
    ProcessResult result;
    if (stop.stop_requested()) {
        result.end = ProcessResult::End::Stopped;
        return result;
    }

    // The process belongs to this thread and is driven by this thread's own loop, which wakes
    // only when output arrives, the process ends or a stop is asked for: no polling.
    QEventLoop loop;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    OutputTail tail;
    QObject::connect(&process, &QProcess::readyRead, &loop,
                     [&tail, &process] { tail.append(process.readAll()); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer killer;
    killer.setSingleShot(true);
    killer.setInterval(kKillDelay);
    QObject::connect(&killer, &QTimer::timeout, &process, &QProcess::kill);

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
    tail.append(process.readAll());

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

QString temporaryTargetPath(const QString& target) {
    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    QString candidate;
    do {
        const quint32 tag = QRandomGenerator::global()->generate();
        candidate = folder.filePath(
            QStringLiteral(".%1-%2").arg(tag, 8, 16, QLatin1Char('0')).arg(targetInfo.fileName()));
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

ConversionOutcome convertRecording(const ConversionJob& job, std::stop_token stop) {
    const QString temporary = temporaryTargetPath(job.target);
    const ProcessResult result = RunHiddenProcess(
        QStringLiteral("ffmpeg"),
        converterArguments(job.recording, job.format, job.bitrate, temporary), stop);

    const bool converted = result.end == ProcessResult::End::Exited && result.exitCode == 0;
    if (!converted) {
        QFile::remove(temporary);
        return describeFailure(result, temporary, job.target);
    }
    if (!QFileInfo::exists(temporary)) {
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
    return {ConversionOutcome::End::Converted,
            QCoreApplication::translate("Converter", "Converted and Saved")};
}
