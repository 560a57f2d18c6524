// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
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
    // What the user is told: "Converted and Saved" and the target's path on a second line, or
    // why it did not.
    QString message;
};

// How far a conversion has come, in whole percent of the recording's length (0 to 100).
using ConversionProgressed = std::function<void(int percent)>;

// Converts the recording with ffmpeg into a temporary file beside the target and renames it
// over the target only after ffmpeg succeeded; ffmpeg ends with this process if it is killed: a
// failure, or a stop through `stop`, leaves the target as it was and no temporary file. Messages
// name the target, never the temporary file. `progressed` is called on the calling thread each time
// the share done moves on by a whole percent. Blocks the calling thread: run it on a worker.
ConversionOutcome convertRecording(const ConversionJob& job, std::stop_token stop = {},
                                   const ConversionProgressed& progressed = {});

// ffmpeg's options ahead of the conversion's own: overwrite the temporary file (which the runner
// has made and holds, see removeAbandonedTemporaries), and report progress on standard output,
// every millisecond at most (the default half second would say nothing of a short take).
QStringList runnerArguments();

// Removes from `folder` the temporary files a run that was killed in the middle left behind,
// only those surely ours and no longer written: named as temporaryTargetPath names them, plain
// files (no link) of this user, and held by no running conversion, which keeps a lock on its
// own from start to end (a lock on the open file, which goes with the process that held it).
// Never by age. Each conversion does this first in its target's folder.
void removeAbandonedTemporaries(const QString& folder);

// How a program run by RunHiddenProcess ended.
struct ProcessResult {
    enum class End { NotStarted, Crashed, Exited, Stopped };
    End end = End::NotStarted;
    int exitCode = 0;       // meaningful for End::Exited
    QStringList lastLines;  // the last lines it printed on standard error, oldest first
};

// What a program prints on standard output, piece by piece as it comes.
using OutputPiece = std::function<void(const QByteArray& piece)>;

// Runs `program` (looked up on PATH) with `arguments`, no shell, no window, standard input
// the null device so that it can never wait for an answer, killed should this process end
// before it (PR_SET_PDEATHSIG), and waits for it to end while
// reading its output as it comes, so that a full pipe never stalls it: standard error for the
// last lines and `onError`, standard output for `onOutput`. A stop requested through `stop`,
// from any thread, terminates the program and kills it if it is still there 2 s later; the
// result is then End::Stopped. Blocks the calling thread: run it on a worker.
ProcessResult RunHiddenProcess(const QString& program, const QStringList& arguments,
                               std::stop_token stop = {}, const OutputPiece& onOutput = {},
                               const OutputPiece& onError = {});

// Follows a conversion from ffmpeg's output, fed in pieces as they come: the recording's
// length from its log ("Duration: 00:01:02.50", the first one: the input's), the point it has
// reached from its progress report ("out_time_us=...", "progress=end"). Lines are bounded as
// OutputTail's are.
class ConversionProgress {
public:
    void appendLog(const QByteArray& piece);
    void appendReport(const QByteArray& piece);
    // The share done in whole percent, 0 to 100; -1 while the length is not known.
    int percent() const;

private:
    void logLine(const QByteArray& line);
    void reportLine(const QByteArray& line);

    QByteArray logPending_;
    QByteArray reportPending_;
    qint64 lengthUs_ = 0;
    qint64 doneUs_ = 0;
    bool ended_ = false;
};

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

// A name that does not exist yet, hidden, in the folder of `target`: ".zelmora-", eight hex
// digits, "-" and the whole file name of `target`, so that it keeps the extension that selects
// the converter's output format. The converter writes there; only a finished file is renamed
// to `target`.
QString temporaryTargetPath(const QString& target);

// True when both paths name one file however they are written ("./", symbolic or hard
// links): same device and inode. False when either cannot be examined.
bool isSameFile(const QString& first, const QString& second);
