// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PaintCounter.h"
#include "RecorderLog.h"
#include "RecordingStatus.h"

// The window as the recorder sees it, showing the recording's status as the main window does,
// with its meter's paints counted.
class StatusWindow : public RecorderLog {
public:
    StatusWindow() {
        status.resize(460, 44);  // the player's rectangle at the usual font
        status.show();
    }

    RecordingStatus status;
    PaintCounter paints{status.meter()};  // the meter's

protected:
    void recordingStarted() override {
        RecorderLog::recordingStarted();
        status.start();
    }
    void recordingEnded(const RecordingEnd& end) override {
        RecorderLog::recordingEnded(end);
        status.stop();
    }
    void recordingProgressed(const RecordingProgress& shown) override {
        RecorderLog::recordingProgressed(shown);
        status.showProgress(shown);
    }
};
