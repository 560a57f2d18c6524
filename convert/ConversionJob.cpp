/*
 * Converts a recording by running ffmpeg into a temporary file, which takes the target's name only
 * after ffmpeg has succeeded. Until that rename nothing here writes to the target, so a failed run
 * leaves an earlier file there as it was. Each way out returns an outcome with a message for the
 * user.
 */
#include "ConversionJob.h"

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QFileInfo>

#include "ConverterArguments.h"
#include "RunHiddenProcess.h"
#include "TemporaryTarget.h"

namespace {

ConversionOutcome failure(const QString& reason) {
    return {false, QStringLiteral("The conversion failed: %1").arg(reason)};
}

ConversionOutcome describeFailure(const ProcessResult& result) {
    switch (result.end) {
        case ProcessResult::End::NotStarted:
            return {false, QStringLiteral("The converter \"ffmpeg\" could not be started. Please "
                                          "install FFmpeg and try again.")};
        case ProcessResult::End::Crashed:
            return failure(QStringLiteral("ffmpeg stopped unexpectedly."));
        case ProcessResult::End::Exited:
            break;
    }
    // Only a normal exit gets here. last() needs a non-empty list, so silent output falls back to
    // the code: exit code 1 gives "The conversion failed: ffmpeg ended with code 1."
    if (result.lastLines.isEmpty()) {
        return failure(QStringLiteral("ffmpeg ended with code %1.").arg(result.exitCode));
    }
    return failure(result.lastLines.last());
}

}  // namespace

ConversionOutcome convertRecording(const ConversionJob& job) {
    const QString temporary = temporaryTargetPath(job.target);
    const ProcessResult result =
        RunHiddenProcess(QStringLiteral("ffmpeg"),
                         converterArguments(job.recording, job.format, job.bitrate, temporary));

    const bool converted = result.end == ProcessResult::End::Exited && result.exitCode == 0;
    if (!converted) {
        // A run that broke off may have left a partial file.
        QFile::remove(temporary);
        return describeFailure(result);
    }
    if (!QFileInfo::exists(temporary)) {
        return failure(QStringLiteral("ffmpeg wrote no file."));
    }
    // rename(2), not QFile::rename: it replaces a target that reappeared meanwhile in one
    // step, and the user has already agreed to replace it.
    std::error_code error;
    // Both paths must be on one file system, or the rename fails. Passing error makes a failure
    // come back as a message, not an exception.
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(job.target).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        return failure(QStringLiteral("%1 could not be saved: %2")
                           .arg(job.target, QString::fromStdString(error.message())));
    }
    return {true, QStringLiteral("Converted and Saved")};
}
