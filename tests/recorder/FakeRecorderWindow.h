// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QThread>
#include <vector>

#include "Recorder.h"

// The window as the recorder tells it what happens, logged. It checks that every call runs on
// the thread that made it.
class FakeRecorderWindow : public RecorderWindow {
public:
    void recordingStarted() override {
        check();
        recording = true;
        events.push_back("started");
    }
    void recordingFinishing() override {
        check();
        events.push_back("finishing");
    }
    void recordingStopped() override {
        check();
        recording = false;
        events.push_back("stopped");
    }
    void recordingFailed(const QString& message) override {
        check();
        messages.push_back(message);
        events.push_back("failed");
    }
    void playFile(const QString& path) override {
        check();
        playerUrls.push_back(path);
        events.push_back("play " + path);
    }
    void prepareToPlay() override {
        check();
        events.push_back("prepare");
    }
    void takeKept(const QString& path) override {
        check();
        kept.push_back(path);
        events.push_back("kept " + path);
    }
    void showProgress(const RecordingProgress& shown) override {
        check();
        progress.push_back(shown);
    }

    bool recording = false;  // from started to stopped
    QStringList events;      // every call but showProgress, in order
    QStringList playerUrls;
    QStringList kept;  // every take that ended with sound, where it is
    QStringList messages;
    std::vector<RecordingProgress> progress;
    int callsOffThread = 0;

private:
    void check() {
        if (QThread::currentThread() != m_thread) {
            ++callsOffThread;
        }
    }
    QThread* m_thread = QThread::currentThread();
};
