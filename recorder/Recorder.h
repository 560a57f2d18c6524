// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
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
#include "RecordingJob.h"
#include "RecordingProgress.h"
#include "StopLimits.h"

// How a recording ended, handed over once it has: its file is complete and closed.
struct RecordingEnd {
    // Where the take's sound is: the job's path, the free name taken instead, or where the take
    // was moved when its folder went; empty when the take kept no sound.
    QString path;
    // The file the player gets back: the take, or the file at the job's path that a take
    // without sound left alone; empty when there is none, or after finish().
    QString playable;
    QStringList problems;        // what to tell the user, in order; empty when all went well
    RecordingProgress progress;  // the last figures, the file's final size included
    StopCause stoppedBy = StopCause::None;  // the limit that ended the take, if one did
};

// The recording engine: one recording at a time from a device of `captureSystem` into an MP3
// file. Its own calls run on the user-interface thread, and so do its signals, which carry
// values only; its worker and the device's threads only post to that thread, and nothing
// there waits for them but finish() and the destructor, which cut the worker's waits short and
// join it.
class PostBox;
class SleepInhibitor;

class Recorder : public QObject {
    Q_OBJECT

public:
    // It must outlive the recorder.
    explicit Recorder(CaptureSystem& captureSystem);
    // A recording still running, or being finished, is finished now (its file completed);
    // nothing is emitted.
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A recording's states, in the order it passes through them. Every end but finish()
    // passes through Stopping; finish() goes to Idle at once, its file complete.
    enum class State {
        Idle,
        Starting,   // the worker opens the device and the file; no sound has come yet
        Recording,  // sound has come
        Paused,     // the take is held: its file open, no sound taken from the source
        Stopping,   // Stop pressed: the worker finishes the take
    };
    State state() const { return m_state; }
    bool isPaused() const { return m_state == State::Paused; }
    // From the start until ended: finishing it included.
    bool isRecording() const { return m_state != State::Idle; }
    // From any thread: a take's file is open, being written.
    bool fileOpen() const { return m_fileOpen.load(std::memory_order_acquire); }

    // Starts the worker, asks the desktop not to sleep until the recording ends, however it
    // ends, and emits started(). The worker opens the device, then the encoder stream and the
    // file as the job's claim allows; a failure there ends the recording as Stop would, with
    // its problem, and leaves the file as it was. Whoever plays files must have let go of the
    // job's path before this call: the take may empty it. Does nothing while a recording runs.
    void start(const RecordingJob& job);

    // The Stop press: returns at once, having emitted stopping(). The worker takes in what the
    // server still holds for it, waiting for a server that does not answer no longer than the
    // answer bound, and completes the file; once it is on the disk and closed, ended() is
    // emitted with the file to play. A take that got no sound leaves what stood at its path as
    // it was (and removes a file it made), and says so. Does nothing while none runs or one is
    // being finished.
    void stop();

    // Holds the take: no sound reaches the file, which stays open, and the desktop is still
    // kept awake; the source is let go of meanwhile. Emits paused(). Does nothing unless
    // recording (or starting).
    void pause();
    // Goes on with the same take, in the same file and stream, from this moment: the time
    // paused is neither recorded nor counted as lost. Emits resumed(). Does nothing unless
    // paused. A source that went meanwhile ends the take with its problem.
    void resume();
    // How long the take has been paused, on the capture system's clock; zero unless paused.
    // The time recorded is progress().seconds(), which stands still meanwhile.
    std::chrono::nanoseconds pausedFor() const;

    // The program's end: a recording running or being finished is completed now, waiting for
    // the server no longer; ended() comes before this returns, with nothing to play. With none
    // running it does nothing.
    void finish();

    // The input chosen now (its stable name; empty: the server's default), which the next
    // Record press is expected to record: the capture system keeps it ready, then and again
    // after each take, so that the take holds the sound from the press on.
    void keepReady(const std::string& source);

    // The limits that end a take on its own (StopLimits.h), for the take running now and for
    // the takes after it; a limit changed while a take runs counts from this moment. The take keeps
    // all the sound up to the limit and nothing after it; it ends as Stop ends it, with the limit
    // named in its end.
    void setStopLimits(const StopLimits& limits);
    const StopLimits& stopLimits() const { return m_limits; }
    // Recorded sound still to come before the duration limit ends the take running now;
    // nothing when none is set or none runs.
    std::optional<uint64_t> framesUntilStop() const;

    // The latest progress published (all zero before the first buffer).
    const RecordingProgress& progress() const { return m_progress; }

signals:
    void started();  // Record became Stop; the inputs are fixed
    // The first sound of the take has come, so the sound server answers: a player that
    // connects to it while it is being made, with no bound of its own, may be made now rather
    // than when the take is handed to it, by which time the server may have stopped answering.
    // Once a take, and never after Stop.
    void soundArrived();
    void progressed(const RecordingProgress& progress);
    void paused();
    void resumed();
    void stopping();  // Stop was pressed: the take is being finished until ended()
    // The take is complete and closed, or never began; the recorder is idle again.
    void ended(const RecordingEnd& end);

private:
    // The one place m_state changes.
    void enter(State next);
    // Joins the worker, which has ended or was told to hurry, and emits ended().
    void end(bool handToPlayer);
    // `hurry`: finish(), which cannot wait for the server.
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
    // With m_mutex held, before a buffer of `bytes` is encoded: how much of it comes before
    // the first limit the take reaches there; a limit reached ends the take.
    uint32_t withinLimits(uint32_t bytes);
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
    std::unique_ptr<PostBox> m_postBox;  // on the user-interface thread

    // The user-interface thread's alone, never locked.
    State m_state = State::Idle;
    std::stop_source m_hurry;  // one per recording
    uint64_t m_serial = 0;     // counts recordings, so a late post of one never acts on a later one
    RecordingProgress m_progress;
    std::unique_ptr<SleepInhibitor> m_awake;   // from the start to the end of a recording
    std::optional<std::string> m_readySource;  // the input chosen, kept ready
    StopLimits m_limits;
    std::optional<uint64_t> m_durationStopAt;  // the running take's, as m_cutAtFrames below
    State m_resumeTo = State::Recording;       // the state a pause was entered from
    std::chrono::nanoseconds m_pausedSince{};  // on the capture system's clock

    // Held for the whole of each buffer's handling and while the device is declared closed:
    // once `m_capturing` is false no notification touches the encoder or the file.
    std::mutex m_mutex;
    std::condition_variable_any m_wake;  // the worker's wait, cut short by an end on its own
    bool m_capturing = false;
    bool m_requeueing = false;   // handed-back buffers go back to the device (until it stops)
    bool m_ended = false;        // the recording ended on its own
    bool m_writeFailed = false;  // told once
    bool m_pauseWanted = false;  // the user-interface thread's wish, which the worker follows
    QString m_takePath;          // where the take's file was opened; empty until it is
    uint64_t m_framesEncoded = 0;
    StopCause m_stoppedBy = StopCause::None;  // a limit was reached: nothing more is encoded
    QStringList m_problems;                   // what to tell the user when it ends
    uint64_t m_framesLost = 0;
    uint64_t m_computerFramesLost = 0;  // of the computer's sound, recorded with the input

    // The live figures, apart from m_mutex, which is held while a buffer is encoded: the sound's
    // level is taken on the thread that moves it, which must never wait that long. Taken after
    // m_mutex when both are held, and never held while calling the device.
    std::mutex m_liveMutex;
    bool m_measuring = false;  // from the device's start to the end of capturing
    RecordingProgress m_live;  // peak: since the last publication
    uint64_t m_framesPublished = 0;
    std::atomic<uint64_t> m_bytesWritten = 0;  // the encoder's figure after each buffer
    // The limits in frames of the take's sound, as they land and as they are encoded (the same
    // count: buffers are encoded in the order they are filled).
    std::optional<uint64_t> m_cutAtFrames;   // the duration limit's last frame
    std::optional<uint64_t> m_cutAtSilence;  // where the silence reached its limit
    std::optional<uint64_t> m_silenceLimit;  // frames
    uint64_t m_silenceCountsFrom = 0;        // silence before this frame was not judged
    std::optional<uint64_t> m_sizeLimit;     // bytes
    uint32_t m_bitrate = 0;                  // the running take's, for the size limit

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
