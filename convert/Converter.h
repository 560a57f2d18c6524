// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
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
    // with `settings` as they are now. Messages before the start are owned by `window`; the end
    // message is owned by no window, so the main window stays usable. Returns at once.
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
    void finish(const ConversionOutcome& outcome);

    bool m_running = false;
    bool m_tellStop = true;
    PostBox m_postBox;  // the worker's end, to the user-interface thread; outlives the worker
    // Last, so that it is stopped and joined before anything else of this object goes.
    std::jthread m_worker;
};
