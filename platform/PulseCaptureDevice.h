#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "CaptureDevice.h"
#include "CaptureGapDetector.h"
#include "CaptureNotifier.h"
#include "PulseConnection.h"

// One record stream on its own connection. The loop's lock guards the queue and the stream;
// messages go out through the notifier, never from the loop's thread.
class PulseCaptureDevice final : public CaptureDevice {
public:
    // sourceName nullptr: the server's default source, which the stream may follow.
    static std::unique_ptr<PulseCaptureDevice> open(
        const char* sourceName, const CaptureFormat& format, CaptureCallback callback,
        uintptr_t instance, std::string& error,
        std::chrono::milliseconds answerTimeout = PulseConnection::kAnswerTimeout);
    ~PulseCaptureDevice() override;

    void addBuffer(CaptureBuffer& buffer) override;
    void start() override;
    void stop() override;
    void reset() override;

private:
    struct Key {  // only open() makes devices
        explicit Key() = default;
    };

public:
    PulseCaptureDevice(Key, std::unique_ptr<PulseConnection> connection, uint32_t frameBytes,
                       CaptureCallback callback, uintptr_t instance);

private:
    bool connectStream(const char* sourceName, const pa_sample_spec& spec, std::string& error);
    void logGrantedAttributes() const;

    static void onReadable(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);

    void deliver(const char* data, size_t bytes);
    void readAvailable();
    void corkStream(bool cork);
    // Ends capturing; returns the sequence number of the last message it posted.
    uint64_t halt(bool handBackAll);
    void handBackFront();
    void postDroppedFrames();
    void fail(const std::string& reason);
    uint64_t post(CaptureEvent event);

    std::unique_ptr<PulseConnection> m_connection;
    pa_stream* m_stream = nullptr;
    uint32_t m_frameBytes;
    CaptureCallback m_callback;
    uintptr_t m_instance;
    std::deque<CaptureBuffer*> m_queue;
    uint32_t m_filled = 0;         // bytes in the front buffer
    uint64_t m_droppedFrames = 0;  // arrived while no buffer was queued, not yet reported
    uint64_t m_lastPosted = 0;
    bool m_capturing = false;
    bool m_ready = false;  // opened: failures from now on are messages
    bool m_failed = false;
    bool m_closing = false;
    std::unique_ptr<CaptureGapDetector> m_gaps;
    std::unique_ptr<CaptureNotifier> m_notifier;
};
