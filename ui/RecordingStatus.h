// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "ElapsedTime.h"
#include "RecordingProgress.h"

class LevelMeter;
class QLabel;
class QPushButton;

// "245 kB", "1.3 MB".
QString FormatSize(uint64_t bytes);
// "5 h 12 min left", "12 min left", "45 s left"; empty when unknown (negative).
QString FormatTimeLeft(double seconds);

// What a running recording shows in the player's place: the sound captured so far, the file's
// What a running recording shows in the player's place: the sound captured so far, the file's
// size and the time its filesystem still holds, a level meter per channel, a warning while
// no sound reaches the input, and the Pause/Resume button. Recording the computer's sound with
// the input, each has a meter and a warning of its own. It only shows the progress it is given,
// and emits the button's press.
class RecordingStatus : public QWidget {
    Q_OBJECT

public:
    explicit RecordingStatus(QWidget* parent = nullptr);

    // A recording begins: all figures at zero, the meter running.
    void start();
    // It has ended: the meter stops.
    void stop();
    void showProgress(const RecordingProgress& progress);
    // What ends the take on its own, beside the size; empty: nothing.
    void setStopNote(const QString& note);
    // The take is held, or goes on: while paused the time recorded stands, the meter stops and
    // "Paused" stands in its place with the time paused, shown by showPausedTime().
    void setPaused(bool paused);
    void showPausedTime(double seconds);
    // The button takes presses (not while the take is being finished).
    void setPauseEnabled(bool enabled);

    // After this long paused, a line reminds the user that nothing is being recorded.
    static constexpr double kStillPausedSeconds = 10 * 60;

    bool silenceWarningShown() const;
    bool stillPausedShown() const;
    bool paused() const { return m_paused; }
    bool computerSilenceWarningShown() const;
    LevelMeter* meter() const { return m_meter; }
    LevelMeter* computerMeter() const { return m_computerMeter; }

signals:
    void pauseResumeClicked();

private:
    void describe(const RecordingProgress& progress);
    void showLevelOrWarning(const RecordingProgress& progress);
    // One meter over both rows, or the input's above the computer's.
    void arrange(bool withComputerSound);

    // What the texts were last made from.
    struct ShownFigures {
        int64_t second = 0;
        uint64_t bytes = 0;
        int64_t secondsLeft = 0;
        bool silent = false;
        bool soundHeard = false;
        bool computerSilent = false;
        bool operator==(const ShownFigures&) const = default;
    };

    QLabel* m_elapsed;
    QLabel* m_details;  // size and time left
    LevelMeter* m_meter;
    QLabel* m_silence;
    QLabel* m_pausedLine;   // in the meter's place while paused
    QLabel* m_stillPaused;  // after long paused
    QPushButton* m_pauseResume;
    bool m_paused = false;
    int64_t m_pausedSecond = -1;   // what the paused line was last made from
    RecordingProgress m_progress;  // the last shown
    LevelMeter* m_computerMeter;
    QLabel* m_computerSilence;
    bool m_withComputerSound = false;
    QString m_description;
    QString m_stopNote;
    uint64_t m_metered = 0;  // the sound whose level the meter was given, in frames
    std::optional<ShownFigures> m_shown;
};
