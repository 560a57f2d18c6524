// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "CaptureDevice.h"
#include "CaptureGapDetector.h"
#include "DeliveryThread.h"
#include "PulseConnection.h"

// One record stream on its own connection. The loop's lock guards the queue and the stream;
// messages go out through the notification thread (m_notifier), never from the loop's thread. Sound
// is taken from the stream only into a queued buffer: until one is queued the server holds it (up
// to the largest buffer it grants, some 20 s), so a caller that falls behind, or a process frozen
// for a while, loses nothing.
class PulseCaptureDevice final : public CaptureDevice {
public:
    // sourceName nullptr: the server's default source, which the stream may follow.
    static std::unique_ptr<PulseCaptureDevice> open(
        const char* sourceName, const CaptureFormat& format, CaptureCallback callback,
        std::string& error, std::chrono::milliseconds answerTimeout = kAnswerTimeout);
    // Opened corked with no receiver yet, to be recorded from later (adopt()): while it waits,
    // a monitor's sink renders no further ahead than the stream's fragment, so the sound from
    // start() on reaches it. It tells nothing until adopted.
    static std::unique_ptr<PulseCaptureDevice> openWaiting(
        const char* sourceName, const CaptureFormat& format, std::string& error,
        std::chrono::milliseconds answerTimeout = kAnswerTimeout);
    ~PulseCaptureDevice() override;

    // A waiting device takes its receiver, and Open is posted to it; false, and nothing
    // posted, when its stream has ended meanwhile or it has a receiver already.
    bool adopt(CaptureCallback callback);
    // Opened waiting and still able to record.
    bool waiting() const;

    void addBuffer(CaptureBuffer& buffer) override;
    void start() override;
    void stop() override;
    void reset() override;
    void cutShort() override;
    void stopAsked() override;
    // The stream is closed while paused, not corked: a corked stream still stands among the
    // source's outputs, where the desktop looks for a microphone in use. A monitor's stays,
    // corked (see hold()).
    void pause() override;
    void resume() override;

private:
    struct Key {  // only open() makes devices
        explicit Key() = default;
    };

public:
    PulseCaptureDevice(Key, std::unique_ptr<PulseConnection> connection, uint32_t frameBytes,
                       CaptureCallback callback);

private:
    static std::unique_ptr<PulseCaptureDevice> make(const char* sourceName,
                                                    const CaptureFormat& format,
                                                    CaptureCallback callback, std::string& error,
                                                    std::chrono::milliseconds answerTimeout);
    bool connectStream(const char* sourceName, const pa_sample_spec& spec, std::string& error);
    void logGrantedAttributes() const;
    // Asks the server to deliver in fragments this long from now on.
    void setFragment(pa_usec_t fragment);
    uint32_t tellBytesFor(uint32_t fragmentBytes) const;

    static void onSourceInfo(pa_context* context, const pa_source_info* info, int last, void* self);
    static void onBufferAttributes(pa_stream* stream, int success, void* self);

    static void onReadable(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onReadingDue(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                             void* self);
    static void onTimingInfo(pa_stream* stream, int success, void* self);

    // Moves sound from the stream into the queued buffers while there are any.
    void readAvailable();
    void discardAvailable();
    void corkStream(bool cork);
    // Disconnects and lets go of the stream and its reading timer.
    void closeStream();
    // Ends capturing for a pause; returns the sequence number of the last message it posted.
    uint64_t hold();
    // Ends capturing; returns the sequence number of the last message it posted.
    uint64_t halt(bool handBackAll);
    // Takes in everything the server holds for this stream, as far as buffers are queued.
    void drain();
    // Asks for the stream's timing; the answer (onTimingInfo) notes the frames taken in and held
    // for us, and when, and looks for a gap. Asks nothing of a stream that is not ready.
    void takeReading();
    void scheduleReading(bool enabled);
    // Tells the sound the front buffer took in since the last Filled, directly, not through the
    // notification thread: at once when `all`, else once it is at least kFilledInterval long.
    void tellFilled(bool all);
    void handBackFront();
    void reportLost(uint64_t frames);
    // `sourceGone`: the source was unplugged or switched off, as against the server going.
    void fail(const std::string& reason, bool sourceGone = false);
    uint64_t post(CaptureEvent event);

    std::unique_ptr<PulseConnection> m_connection;
    pa_stream* m_stream = nullptr;  // none while paused
    // What the stream was opened on, for opening it again after a pause.
    std::optional<std::string> m_sourceName;
    pa_sample_spec m_spec{};
    uint32_t m_frameBytes;
    CaptureCallback m_callback;
    std::deque<CaptureBuffer*> m_queue;
    uint32_t m_filled = 0;         // bytes in the front buffer
    uint32_t m_told = 0;           // of those, told in Filled messages
    uint32_t m_intervalBytes = 0;  // kFilledInterval of sound
    uint32_t m_tellBytes = 0;      // about that much, as the fragment allows
    size_t m_peekOffset = 0;       // bytes of the stream's current fragment already taken
    uint64_t m_takenBytes = 0;     // since start(): delivered, and holes the server reported
    uint64_t m_takeLimit = std::numeric_limits<uint64_t>::max();  // while a stop drains
    uint64_t m_lastPosted = 0;
    uint64_t m_delivered = 0;  // messages whose delivery has ended (Close aside)
    pa_time_event* m_readingTimer = nullptr;
    pa_usec_t m_readingInterval = 0;  // between two readings while capturing
    bool m_capturing = false;
    bool m_draining = false;
    bool m_paused = false;
    bool m_cutShort = false;  // a stop waits for the server no longer
    // When Stop was asked for, on the monotonic clock in nanoseconds; 0: not yet. Set from any
    // thread, without the loop's lock.
    std::atomic<int64_t> m_stopAskedAt = 0;
    // The stream's last timing answer: frames taken in or held for us, and when.
    uint64_t m_snapshotFrames = 0;
    std::chrono::nanoseconds m_snapshotAt{};
    bool m_snapshotValid = false;
    // When the first sound was taken in, and how much: a clock to hold a stop against when the
    // server never answered a timing request.
    std::optional<std::chrono::nanoseconds> m_firstSoundAt;
    uint64_t m_firstSoundFrames = 0;
    bool m_monitor = false;          // the source is a sink's monitor
    uint32_t m_grantedFragment = 0;  // bytes, as the server last granted them
    bool m_ready = false;            // opened with a receiver: failures from now on are messages
    bool m_failed = false;
    bool m_closing = false;
    std::unique_ptr<CaptureGapDetector> m_gaps;
    std::unique_ptr<DeliveryThread<CaptureEvent>> m_notifier;
};
