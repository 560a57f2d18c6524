// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "ClockedCaptureSystem.h"
#include "EventLoopWait.h"
#include "Recorder.h"
#include "RecorderLog.h"

// A recorder on the stand-in capture system (or another one a fixture chooses), recording
// into a file of a temporary folder; the test's thread is the user-interface thread.
class RecorderFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kRate = 44100;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        outputPath = folder.filePath("Recording.mp3");
        recorder = std::make_unique<Recorder>(captureSystem());
        window.follow(*recorder);
    }

    void TearDown() override {
        recorder->finish();
        recorder.reset();
        EXPECT_EQ(window.callsOffThread, 0);
    }

    virtual CaptureSystem& captureSystem() { return capture; }

    // What the window gathers at the Record press. The tests record into one path again and
    // again, as into a file chosen with Browse and agreed there to be replaced.
    RecordingJob job() const { return {bitrate, outputPath, source, claim}; }
    QString path() const { return outputPath; }

    // Record pressed; true once the device captures.
    bool record() {
        recorder->start(job());
        return RunEventsUntil([this] { return capture.capturing(); });
    }

    // Stop pressed, and the take finished: the file is complete when it returns.
    void stop() {
        recorder->stop();
        EXPECT_TRUE(idle()) << "the take was not finished";
    }

    // The recording ended, by itself or not: the window is back to its idle state.
    bool idle() {
        return RunEventsUntil([this] { return !window.recording && !recorder->isRecording(); });
    }

    QTemporaryDir folder;
    std::string source;  // the input's stable name; empty: the default source
    uint32_t bitrate = 64;
    QString outputPath;
    OutputClaim claim = OutputClaim::Replace;
    RecorderLog window;
    ClockedCaptureSystem capture;
    std::unique_ptr<Recorder> recorder;
};
