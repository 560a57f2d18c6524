// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>
#include <vector>

#include "Recorder.h"

// What a recorder emits, logged as a window would take it. It checks that every signal comes
// on the thread that made the log.
class RecorderLog {
public:
    RecorderLog() = default;
    RecorderLog(const RecorderLog&) = delete;
    RecorderLog& operator=(const RecorderLog&) = delete;
    virtual ~RecorderLog() = default;

    // Logs what `recorder` emits from now on; the log must outlive the connections, which go
    // with the recorder.
    void follow(Recorder& recorder) {
        QObject::connect(&recorder, &Recorder::started, &recorder, [this] { recordingStarted(); });
        QObject::connect(&recorder, &Recorder::stopping, &recorder,
                         [this] { recordingFinishing(); });
        QObject::connect(&recorder, &Recorder::soundArrived, &recorder, [this] {
            check();
            events.push_back("prepare");
        });
        QObject::connect(&recorder, &Recorder::progressed, &recorder,
                         [this](const RecordingProgress& shown) { recordingProgressed(shown); });
        QObject::connect(&recorder, &Recorder::ended, &recorder,
                         [this](const RecordingEnd& end) { recordingEnded(end); });
    }

    bool recording = false;                   // from started to ended
    QStringList events;                       // every signal but progressed, in order
    QStringList playerUrls;                   // every file an end hands to the player
    QStringList kept;                         // every take that ended with sound, where it is
    QStringList messages;                     // the problems of each end, as one message
    std::vector<RecordingProgress> progress;  // progressed, and the last figures of each end
    int callsOffThread = 0;

protected:
    virtual void recordingStarted() {
        check();
        recording = true;
        events.push_back("started");
    }
    virtual void recordingFinishing() {
        check();
        events.push_back("finishing");
    }
    virtual void recordingProgressed(const RecordingProgress& shown) {
        check();
        progress.push_back(shown);
    }
    virtual void recordingEnded(const RecordingEnd& end) {
        check();
        progress.push_back(end.progress);
        recording = false;
        events.push_back("stopped");
        if (!end.path.isEmpty()) {
            kept.push_back(end.path);
            events.push_back("kept " + end.path);
        }
        if (!end.playable.isEmpty()) {
            playerUrls.push_back(end.playable);
            events.push_back("play " + end.playable);
        }
        if (!end.problems.isEmpty()) {
            messages.push_back(end.problems.join("\n\n"));
            events.push_back("failed");
        }
    }
    void check() {
        if (QThread::currentThread() != m_thread) {
            ++callsOffThread;
        }
    }

private:
    QThread* m_thread = QThread::currentThread();
};
