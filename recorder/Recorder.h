// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "CaptureDevice.h"
#include "Mp3Encoder.h"
#include "RecordingProgress.h"

// Everything one recording needs, gathered on the user-interface thread at the Record press
// and handed whole to the recorder, which reads nothing else.
struct RecordingJob {
    uint32_t bitrate = 128;  // kbit/s
    QString path;            // the MP3 file: created, or replaced once the sound comes
    std::string source;      // the selected input's stable name; empty: the server's default
    OutputClaim claim = OutputClaim::NewFile;  // what the take may do with what is at `path`
};

// The bitrate of a bitrate list entry such as "64 Kbps": the decimal integer at its start,
// after any blanks and an optional sign, as "%d Kbps" scans it; 128 when there is none.
uint32_t ScanBitrate(const QString& text);

// The window, as the recorder tells it what happens. Every call runs on the user-interface
// thread.
class RecorderWindow {
public:
    virtual ~RecorderWindow() = default;
    virtual void recordingStarted() = 0;  // Record became Stop; the inputs are fixed
    // Stop was pressed: the take is being finished, until recordingStopped().
    virtual void recordingFinishing() {}
    virtual void recordingStopped() = 0;  // back to Record, the inputs free again
    // A recording could not start or ended early; what was recorded until then is kept.
    virtual void recordingFailed(const QString& message) = 0;
    // Hands a file to the player; the empty path releases the file it holds.
    virtual void playFile(const QString& path) = 0;
    // Sound has just come from the sound server, so it answers: a player that connects to it
    // while it is being made, with no bound of its own, may be made now rather than when the
    // take is handed to it, by which time the server may have stopped answering. Once a take.
    virtual void prepareToPlay() {}
    // The take ended with sound in its file, which is at `path`: the job's path, the free name
    // taken instead, or where the take was moved when its folder went.
    virtual void takeKept(const QString& path) { (void)path; }
    virtual void showProgress(const RecordingProgress& progress) { (void)progress; }
};

// The recording engine: one recording at a time from a device of `captureSystem` into an MP3
// file. Its own calls run on the user-interface thread; its worker and the device's threads only
// post to that thread, and nothing there waits for them but finish() and the destructor, which
// cut the worker's waits short and join it.
class PostBox;
class SleepInhibitor;

class Recorder {
public:
    // Both must outlive the recorder.
    Recorder(CaptureSystem& captureSystem, RecorderWindow& window);
    // A recording still running, or being finished, is finished now (its file completed); the
    // window is not told.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // From the start until the window is told the recording stopped: finishing it included.
    bool isRecording() const { return m_running; }
    // From any thread: a take's file is open, being written.
    bool fileOpen() const { return m_fileOpen.load(std::memory_order_acquire); }

    // Releases the player's file, starts the worker, asks the desktop not to sleep until the
    // recording ends, however it ends, and tells the window it started. The worker opens the
    // device, then the encoder stream and the file as the job's claim allows; a failure there
    // ends the recording as Stop would, with its message, and leaves the file as it was. Does
    // nothing while a recording runs.
    void start(const RecordingJob& job);

    // The Stop press: returns at once, the window told that the take is being finished. The
    // worker takes in what the server still holds for it, waiting for a server that does not
    // answer no longer than the answer bound, and completes the file; once it is on the disk
    // and closed, the window is told and the file handed to the player. A take that got no
    // sound leaves what stood at its path as it was (and removes a file it made), and says so.
    // Does nothing while none runs or one is being finished.
    void stop();

    // The window's end: a recording running or being finished is completed now, waiting for
    // the server no longer, and not handed to the player; returns once its file is complete and
    // closed. With none running it does nothing.
    void finish();

    // The window's input now (its stable name; empty: the server's default), which the next
    // Record press is expected to record: the capture system keeps it ready, then and again
    // after each take, so that the take holds the sound from the press on.
    void keepReady(const std::string& source);

    // The latest progress published (all zero before the first buffer).
    const RecordingProgress& progress() const { return m_progress; }

private:
    // Joins the worker, which has ended or was told to hurry, and tells the window.
    void end(bool handToPlayer);
    // `hurry`: the window's end, which cannot wait for the server.
    void RecordThreadProc(std::stop_token stopToken, std::stop_token hurry, const RecordingJob& job,
                          uint64_t serial);
    void record(std::stop_token stopToken, std::stop_token hurry, const RecordingJob& job,
                uint64_t serial);
    void capture(std::stop_token stopToken, std::stop_token hurry, const RecordingJob& job,
                 uint64_t serial);
    // On the device's notification thread; Filled, on the thread that moves the sound.
    void onCaptureEvent(CaptureDevice& device, const CaptureEvent& event, const RecordingJob& job,
                        uint64_t serial);
    void onBufferDone(CaptureDevice& device, CaptureBuffer& buffer, const RecordingJob& job,
                      uint64_t serial);
    // Sound has landed in a buffer: its level, read where it lies, a 20 ms fragment at a time.
    // On whichever thread the device moves sound on, maybe beside the notification thread:
    // takes m_liveMutex alone.
    void onFilled(const CaptureEvent& event, uint64_t serial);
    // With m_liveMutex held: hands the progress to the user-interface thread, always or once
    // enough sound has come since the last time (some 10 times a second). Posts coalesce: while
    // one is on its way the newer figures join it.
    void publish(bool always, uint64_t serial);
    // With m_mutex held: the worker closes at once, and the recording ends as if Stop had been
    // pressed.
    void endOnItsOwn();
    // With m_mutex held, once the take's file is open: a write into it failed for `reason`.
    void writeFailed(const QString& reason);
    // From any thread: runs `call` on the user-interface thread, or never once the recorder
    // has gone.
    void post(std::function<void()> call);

    CaptureSystem& m_captureSystem;
    RecorderWindow& m_window;
    std::unique_ptr<PostBox> m_postBox;  // on the user-interface thread

    // The user-interface thread's.
    bool m_running = false;
    bool m_stopping = false;  // Stop pressed, the worker finishing the take
    bool m_toldToPrepare = false;
    std::stop_source m_hurry;  // one per recording
    uint64_t m_serial = 0;     // counts recordings, so a late post of one never acts on a later one
    RecordingProgress m_progress;
    std::unique_ptr<SleepInhibitor> m_awake;   // from the start to the end of a recording
    std::optional<std::string> m_readySource;  // the window's input, kept ready

    // Held for the whole of each buffer's handling and while the device is declared closed:
    // once `m_capturing` is false no notification touches the encoder or the file.
    std::mutex m_mutex;
    std::condition_variable_any m_wake;  // the worker's wait, cut short by an end on its own
    bool m_capturing = false;
    bool m_requeueing = false;   // handed-back buffers go back to the device (until it stops)
    bool m_ended = false;        // the recording ended on its own
    bool m_writeFailed = false;  // told once
    QString m_takePath;          // where the take's file was opened; empty until it is
    QStringList m_problems;      // what to tell the user when it ends
    uint64_t m_framesLost = 0;

    // The live figures, apart from m_mutex, which is held while a buffer is encoded: the sound's
    // level is taken on the thread that moves it, which must never wait that long. Taken after
    // m_mutex when both are held, and never held while calling the device.
    std::mutex m_liveMutex;
    bool m_measuring = false;  // from the device's start to the end of capturing
    RecordingProgress m_live;  // peak: since the last publication
    uint64_t m_framesPublished = 0;
    std::atomic<uint64_t> m_bytesWritten = 0;  // the encoder's figure after each buffer

    // The latest progress published, until the user-interface thread takes it; held only to
    // copy it.
    std::mutex m_publishMutex;
    RecordingProgress m_published;
    bool m_publishPending = false;  // a post to take it is on its way

    // The worker's while it runs (the notification thread's under m_mutex while capturing);
    // the user-interface thread's once it is joined.
    Mp3Encoder m_encoder;
    std::atomic<bool> m_fileOpen = false;  // set by the worker from the file's open to its close

    std::jthread m_worker;  // last: ends before anything it uses
};
