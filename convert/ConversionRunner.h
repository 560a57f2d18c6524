// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stop_token>

// One conversion, without a window: the job, ffmpeg run hidden, its outcome and the temporary
// target it writes before the rename. QtCore only; every call blocks the calling thread, so the
// command (Converter.h) runs it on a worker.

// Everything one conversion needs, gathered on the user-interface thread and handed whole
// to the worker, which reads nothing else.
struct ConversionJob {
    QString recording;
    QString format;
    QString bitrate;
    QString target;  // the file the user chose
};

struct ConversionOutcome {
    enum class End { Converted, Failed, Stopped };
    End end = End::Failed;
    QString message;  // what the user is told: "Converted and Saved", or why it did not
};

// Converts the recording with ffmpeg into a temporary file beside the target and renames it
// over the target only after ffmpeg succeeded: a failure, or a stop through `stop`, leaves the
// target as it was and no temporary file. Messages name the target, never the temporary file.
// Blocks the calling thread: run it on a worker.
ConversionOutcome convertRecording(const ConversionJob& job, std::stop_token stop = {});

// How a program run by RunHiddenProcess ended.
struct ProcessResult {
    enum class End { NotStarted, Crashed, Exited, Stopped };
    End end = End::NotStarted;
    int exitCode = 0;       // meaningful for End::Exited
    QStringList lastLines;  // the last lines it printed on either channel, oldest first
};

// Runs `program` (looked up on PATH) with `arguments`, no shell, no window, standard input
// the null device so that it can never wait for an answer, and waits for it to end while
// reading its output as it comes, so that a full pipe never stalls it. A stop requested through
// `stop`, from any thread, terminates the program and kills it if it is still there 2 s later;
// the result is then End::Stopped. Blocks the calling thread: run it on a worker.
ProcessResult RunHiddenProcess(const QString& program, const QStringList& arguments,
                               std::stop_token stop = {});

// Keeps the last few lines of a program's output, fed in pieces as it arrives. A line ends
// at "\n" or "\r" (progress lines end with "\r"); blank lines are dropped. The memory held
// is bounded, however much the program prints.
class OutputTail {
public:
    static constexpr qsizetype kKeptLines = 8;
    static constexpr qsizetype kMaxLineBytes = 4096;

    void append(const QByteArray& bytes);
    // The kept lines, oldest first, the unfinished last line included.
    QStringList lines() const;

private:
    void endLine();

    QStringList lines_;
    QByteArray pending_;
};

// A name that does not exist yet, hidden, in the folder of `target`, ending with the whole
// file name of `target` so that it keeps the extension that selects the converter's output
// format. The converter writes there; only a finished file is renamed to `target`.
QString temporaryTargetPath(const QString& target);

// True when both paths name one file however they are written ("./", symbolic or hard
// links): same device and inode. False when either cannot be examined.
bool isSameFile(const QString& first, const QString& second);
