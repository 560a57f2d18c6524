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
// no sound reaches the input. It only shows the progress it is given.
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
    LevelMeter* meter() const { return m_meter; }

private:
    void describe(const RecordingProgress& progress);

    // What the texts were last made from.
    struct ShownFigures {
        int64_t second = 0;
        uint64_t bytes = 0;
        int64_t secondsLeft = 0;
        bool silent = false;
        bool soundHeard = false;
        bool operator==(const ShownFigures&) const = default;
    };

    QLabel* m_elapsed;
    QLabel* m_details;  // size and time left
    LevelMeter* m_meter;
    QLabel* m_silence;
    QString m_description;
    uint64_t m_metered = 0;  // the sound whose level the meter was given, in frames
    std::optional<ShownFigures> m_shown;
};
