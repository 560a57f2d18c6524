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

// "245 kB", "1.3 MB".
QString FormatSize(uint64_t bytes);
// "5 h 12 min left", "12 min left", "45 s left"; empty when unknown (negative).
QString FormatTimeLeft(double seconds);

// What a running recording shows in the player's place: the sound captured so far, the file's
// size and the time its filesystem still holds, a level meter per channel, and a warning while
// no sound reaches the input. Recording the computer's sound with the input, each has a meter
// and a warning of its own. It only shows the progress it is given.
class RecordingStatus : public QWidget {
    Q_OBJECT

public:
    explicit RecordingStatus(QWidget* parent = nullptr);

    // A recording begins: all figures at zero, the meter running.
    void start();
    // It has ended: the meter stops.
    void stop();
    void showProgress(const RecordingProgress& progress);

    bool silenceWarningShown() const;
    bool computerSilenceWarningShown() const;
    LevelMeter* meter() const { return m_meter; }
    LevelMeter* computerMeter() const { return m_computerMeter; }

private:
    void describe(const RecordingProgress& progress);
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
    LevelMeter* m_computerMeter;
    QLabel* m_computerSilence;
    bool m_withComputerSound = false;
    QString m_description;
    std::optional<ShownFigures> m_shown;
};
