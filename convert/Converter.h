// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stop_token>
#include <thread>

class QWidget;

// Convert and Save: the command, its worker and the pieces of one conversion. The window never
// reaches into any of it: it is shown the conversion's state (stateChanged) and asks for the
// commands; the worker only posts its end to the user-interface thread.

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

// Asks where the converted copy goes: Qt's save dialog over `parent`, one file type (the
// format's), the format as the default extension, confirming before it replaces a file.
// Returns the chosen path, or an empty text when the user cancelled.
QString askForConvertTarget(QWidget* parent, const QString& format);

// What the main window shows of the conversion: while one runs, every control it switches,
// Record/Stop included, takes no input, the player holds no file, and the title is `title`.
struct ConversionState {
    bool running = false;
    QString title;
};

// The conversion command, one conversion at a time, on the user-interface thread. Its worker
// thread runs the converter and posts the end back; nothing here waits for the converter.
class Converter : public QObject {
    Q_OBJECT

public:
    explicit Converter(QObject* parent = nullptr);
    // A conversion still running is stopped as by stop(Report::Silently) and waited for.
    ~Converter() override;

    // Convert and Save: checks that `recording` (the output path) exists, asks for the target
    // over `window`, refuses the recording itself and a missing folder, then starts the worker
    // with the stored ConvertSettings. Messages before the start are owned by `window`; the end
    // message is owned by no window, so the main window stays usable. Returns at once.
    void convertAndSave(QWidget& window, const QString& recording);

    bool isRunning() const { return m_running; }

    enum class Report { Tell, Silently };
    // Ends the running converter (terminate, then kill 2 s later) and removes its temporary
    // file; the target stays as it was. The end comes as usual through stateChanged, with the
    // message "The conversion was stopped." unless asked for silently. Nothing when none runs.
    void stop(Report report = Report::Tell);

signals:
    void stateChanged(const ConversionState& state);

private:
    // The worker: converts, then posts the outcome to finish() on the user-interface thread.
    void ConvertThreadProc(std::stop_token stop, const ConversionJob& job);
    void finish(const ConversionOutcome& outcome);

    bool m_running = false;
    bool m_tellStop = true;
    // Last, so that it is stopped and joined before anything else of this object goes.
    std::jthread m_worker;
};
