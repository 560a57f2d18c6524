// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <stop_token>
#include <thread>

#include "PostBox.h"

class QWidget;
struct ConversionJob;
struct ConversionOutcome;
struct ConversionSettings;

// Convert and Save, the command: it asks for the target, runs the conversion (ConversionRunner.h)
// on its worker and reports how it ended. The window never reaches into any of it: it is shown
// the conversion's state (stateChanged) and asks for the commands; the worker only posts its end
// to the user-interface thread.

// Asks where the converted copy goes: Qt's save dialog over `parent`, one file type (the
// format's), the format as the default extension, confirming before it replaces a file. It
// opens in the folder of `recording` and proposes its name with the format's extension
// ("Recording 2.mp3" becomes "Recording 2.flac"). Returns the chosen path, or an empty text
// when the user cancelled.
QString askForConvertTarget(QWidget* parent, const QString& format, const QString& recording);

// What the main window shows of the conversion: while one runs, every control it switches,
// Record/Stop included, takes no input and the title is `title` ("Saving...", then
// "Saving... 42%" as the converter moves on); after it, `title` is empty: the window's own. The
// player keeps its take: reading the file beside the converter harms neither.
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
    // with `settings` as they are now. Every message is owned by `window`: those before the start
    // are modal over it, the end message is not, so that the main window stays usable while it
    // is shown. Returns at once.
    void convertAndSave(QWidget& window, const QString& recording,
                        const ConversionSettings& settings);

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
    void showProgress(int percent);
    void finish(const ConversionOutcome& outcome);

    bool m_running = false;
    bool m_tellStop = true;
    QPointer<QWidget> m_window;  // the end message's owner
    PostBox m_postBox;  // the worker's end, to the user-interface thread; outlives the worker
    // Last, so that it is stopped and joined before anything else of this object goes.
    std::jthread m_worker;
};
