#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ClockedCaptureSystem.h"
#include "ControlIds.h"
#include "EventLoopWait.h"
#include "FakeMainWindow.h"
#include "MainWindowAccess.h"
#include "Recorder.h"

// A main window registered for the recorder, recording from the stand-in capture system into
// a file of a temporary folder; the test's thread is the user-interface thread.
class RecorderFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kRate = 44100;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        SetMainWindow(&window);
        InitRecorder(&capture);
        window.setControlText(IDC_OUTPUT_PATH, folder.filePath("Recording.mp3"));
    }

    void TearDown() override {
        FinishRecording();
        InitRecorder(nullptr);
        SetMainWindow(nullptr);
    }

    QString caption() const { return window.controlText(IDOK); }
    QString path() const { return window.controlText(IDC_OUTPUT_PATH); }

    // Record pressed; true once the device captures.
    bool record() {
        OnRecordStop();
        return RunEventsUntil([this] { return capture.capturing(); });
    }

    // Stop pressed, then the worker's last calls to the window have run.
    void stop() {
        OnRecordStop();
        QCoreApplication::processEvents();
    }

    // The recording ended, by itself or not: the window is back to its idle state.
    bool idle() {
        return RunEventsUntil([this] {
            return caption() == "Record" && window.enabled(IDC_BROWSE) &&
                   window.enabled(IDC_INPUT_SOURCE) && window.enabled(IDC_BITRATE);
        });
    }

    QTemporaryDir folder;
    FakeMainWindow window;
    ClockedCaptureSystem capture;
};
