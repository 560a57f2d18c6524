// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CaptureSources.h"

// The capture layer the recorder talks to: a sound server's inputs, opened in the recorder's
// format, filling buffers that the caller queues and hands back one at a time, in order.

// What the recorder asks for; the server converts. The recorder's sound is 44.1 kHz 16-bit
// stereo: these constants are where that is said, and what follows from it is reckoned from them.
struct CaptureFormat {
    static constexpr uint16_t kChannels = 2;
    static constexpr uint32_t kRate = 44100;
    static constexpr uint16_t kBitsPerSample = 16;
    static constexpr uint16_t kFrameBytes = kChannels * kBitsPerSample / 8;

    uint16_t formatTag = 1;  // PCM
    uint16_t channels = kChannels;
    uint32_t samplesPerSec = kRate;
    uint32_t avgBytesPerSec = kRate * kFrameBytes;
    uint16_t blockAlign = kFrameBytes;
    uint16_t bitsPerSample = kBitsPerSample;
    uint16_t cbSize = 18;

    bool operator==(const CaptureFormat&) const = default;
};

struct CaptureBuffer {  // owned by whoever queued it
    char* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;  // set by the device when it hands the buffer back
    uint32_t flags = 0;          // kCaptureBufferDone once handed back
};

inline constexpr uint32_t kCaptureBufferDone = 0x1;

// What a device tells its callback. Filled: sound has just been written into a queued buffer at
// [offset, offset + bytes), right after what the buffer already held; told in stretches of some
// 100 ms (the server's 20 ms fragments taken together), the last one before the buffer comes
// back, so the receiver learns of the sound long before the buffer does. Those bytes stay as they
// are until the buffer comes back with Data; the receiver may read them but not queue the buffer.
// FramesLost: a gap, the stream's sound against the monotonic clock, reported once the gap has
// ended or at the stop. Failed: the stream has ended (source gone, "Entity killed"; server gone,
// "Connection terminated"); the buffer being filled, if it holds sound, has been handed back before
// it; empty ones stay queued until reset(). SideLost: a device that records two sources together
// (the voice and the computer's sound) lost one of them, and goes on with the other. Open comes
// first, Close last.
enum class CaptureMessage { Open, Close, Filled, Data, FramesLost, Failed, SideLost };

// Which source a message is about, when a device records two together; Only otherwise.
enum class CaptureSide { Only, Voice, Computer };

struct CaptureEvent {
    CaptureMessage message = CaptureMessage::Data;
    CaptureBuffer* buffer = nullptr;  // Data: the buffer handed back; Filled: the one written
    uint32_t offset = 0;              // Filled: where the new sound starts in the buffer
    uint32_t bytes = 0;               // Filled: how much of it
    uint64_t frames = 0;              // FramesLost: frames lost in a gap
    std::string reason;               // Failed
    bool sourceGone = false;          // Failed: the source was unplugged or switched off
    // Filled, FramesLost, SideLost: which of two sources recorded together. SideLost: `frames`
    // is when, into the recorded sound, and `reason` why (`sourceGone` as for Failed).
    CaptureSide side = CaptureSide::Only;
    // Filled: this sound makes the recording's time; the other side of two recorded together
    // does not, its sound is only measured.
    bool timed = true;

    static CaptureEvent of(CaptureMessage message) {
        CaptureEvent event;
        event.message = message;
        return event;
    }
    static CaptureEvent data(CaptureBuffer* buffer) {
        CaptureEvent event = of(CaptureMessage::Data);
        event.buffer = buffer;
        return event;
    }
    static CaptureEvent filled(CaptureBuffer* buffer, uint32_t offset, uint32_t bytes) {
        CaptureEvent event = of(CaptureMessage::Filled);
        event.buffer = buffer;
        event.offset = offset;
        event.bytes = bytes;
        return event;
    }
    static CaptureEvent framesLost(uint64_t frames) {
        CaptureEvent event = of(CaptureMessage::FramesLost);
        event.frames = frames;
        return event;
    }
    static CaptureEvent failed(std::string reason, bool sourceGone = false) {
        CaptureEvent event = of(CaptureMessage::Failed);
        event.reason = std::move(reason);
        event.sourceGone = sourceGone;
        return event;
    }
};

class CaptureDevice;

// Runs on a notification thread of the device's own, one call at a time, in order; the device
// is the one that sent the event, so the callback may queue a buffer again. Filled alone may
// come on whichever thread moves the sound (the server's, or one inside addBuffer() or stop()),
// with the device's lock held, and meanwhile another message may be being delivered: waking the
// notification thread ten times a second would cost more than the receiver's look at the sound.
// A receiver of Filled only reads the sound and returns: it calls nothing of the device, waits
// for nothing and takes no lock that is held while calling the device. Filled for a buffer's
// sound still comes before that buffer's Data.
using CaptureCallback = std::function<void(CaptureDevice& device, const CaptureEvent& event)>;

// Told the name of the default output's monitor, on a thread of the watch's own, one call at a
// time: once the server answers, then whenever it changes. Empty: there is none, or the server
// went away.
using OutputMonitorListener = std::function<void(const std::string& monitorName)>;

// stop(), reset() and the destructor wait for the notification thread: never call them while
// holding a lock that the callback takes, nor from inside the callback.
class CaptureDevice {
public:
    // Closes: no callback runs after it returns; queued buffers are not handed back.
    virtual ~CaptureDevice() = default;
    // Queues a buffer to be filled after those already queued; may be called from inside the
    // callback (re-queue). After a failure the buffer stays queued until reset().
    virtual void addBuffer(CaptureBuffer& buffer) = 0;
    virtual void start() = 0;
    // Stops capturing: first hands back everything the server still holds for the stream (a
    // backlog after a freeze), in order, into the queued buffers and those the callback queues
    // again meanwhile; what no buffer is queued for is reported lost. Then hands back the buffer
    // being filled with what it holds. Returns once all that has been delivered.
    virtual void stop() = 0;
    // Stops capturing and hands back every queued buffer, in order; returns once delivered.
    virtual void reset() = 0;
    // From any thread, at any time: a stop() or reset() under way, or to come, waits for the
    // server no longer. It hands back what has come so far, and what the server still held is
    // reported lost, as far as it can be reckoned. For an end that cannot wait (the program
    // quitting, the session ending).
    virtual void cutShort() {}
    // From any thread, as Stop is asked for: a stop that gets no timing answer from the server
    // reckons what it never delivered up to this moment, not up to when the stop is reached.
    virtual void stopAsked() {}
    // Holds the capture within one take: first hands back what the server still holds for
    // the stream up to this moment and the buffer being filled with what it holds, as stop()
    // does, and reckons a gap before the pause as lost; then takes no more sound from the
    // source, which the desktop may then show as no longer in use. Returns once all that has
    // been delivered. Does nothing unless capturing.
    virtual void pause() = 0;
    // Takes sound again after pause(), into the queued buffers, from this moment on: the time
    // paused is never reported lost. A source that cannot be had again ends the stream with
    // Failed. Does nothing unless paused.
    virtual void resume() = 0;
};

// The sound server's sources, known by their stable names (CaptureSource::name) alone: a
// source's place in a listing holds only for that listing, and sources come and go.
class CaptureSystem {
public:
    virtual ~CaptureSystem() = default;
    // Name and description of each source, in the server's order; empty: none or no server.
    virtual std::vector<CaptureSource> sources() = 0;
    // Opens a source by its stable name; empty: the server's default. Returns nullptr and sets
    // error when it cannot be opened.
    virtual std::unique_ptr<CaptureDevice> open(const std::string& sourceName,
                                                const CaptureFormat& format,
                                                CaptureCallback callback, std::string& error) = 0;
    // Starts watching the sources on a connection of the watch's own: first an Added event for
    // each source there, then every change. May return before the server has answered, so
    // that a caller on the user-interface thread never waits on it: a server that cannot be
    // reached then ends the watch (Ended, with the reason). Returns nullptr and sets error when
    // no watch can be made at all.
    virtual std::unique_ptr<CaptureSourceWatch> watchSources(CaptureSourceListener listener,
                                                             std::string& error) {
        (void)listener;
        error = "this capture system cannot watch its sources";
        return nullptr;
    }
    // The local socket the server listens on, when it has one: it appears when the server
    // comes back, which is the moment to watch again. Empty: unknown, or a server elsewhere.
    virtual std::string serverSocket() const { return {}; }
    // The stable name of the monitor of the server's current default output, what the computer
    // plays; empty: none, no server, or a system without outputs. Waits for the server's answer.
    virtual std::string defaultOutputMonitor() { return {}; }
    // Follows the default output's monitor while the watch lives (OutputMonitorListener).
    // Returns nullptr and sets error when it cannot be followed.
    virtual std::unique_ptr<CaptureSourceWatch> watchDefaultOutput(OutputMonitorListener listener,
                                                                   std::string& error) {
        (void)listener;
        error = "this capture system has no outputs to follow";
        return nullptr;
    }
    // The source a Record press is expected to open next (its stable name; empty: the server's
    // default), in `format`: a system whose source hands out sound ahead of time (a monitor,
    // whose sink may render seconds at once for a player with a large buffer) keeps a stream on
    // it waiting, so that a later open() of it records from its start() on
    // rather than only from sound rendered after the open. Replaces what was kept before;
    // returns at once, without waiting for the server.
    virtual void keepReady(const std::string& sourceName, const CaptureFormat& format) {
        (void)sourceName, (void)format;
    }
    // The clock a take's pauses are timed on: monotonic.
    virtual std::chrono::nanoseconds now() const {
        return std::chrono::steady_clock::now().time_since_epoch();
    }
};
