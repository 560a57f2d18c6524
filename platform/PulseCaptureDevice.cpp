#include "PulseCaptureDevice.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

// What the server granted each recording: for finding out about dropouts, quiet unless asked for
// (QT_LOGGING_RULES="zelmora.capture.debug=true").
Q_LOGGING_CATEGORY(lcCapture, "zelmora.capture", QtInfoMsg)

// The longest the server holds sound back before handing it over: what a stop cannot reach,
// since the source has not delivered it yet, stays below one MP3 frame.
constexpr pa_usec_t kFragment = 20 * PA_USEC_PER_MSEC;
// What the server keeps for us while this process cannot read (a stall of the whole process);
// longer stalls lose sound, which the gap detector reports.
constexpr pa_usec_t kServerBuffer = 2 * PA_USEC_PER_SEC;

bool sampleFormatOf(const CaptureFormat& format, pa_sample_format_t& sampleFormat) {
    if (format.formatTag != 1) {  // PCM
        return false;
    }
    switch (format.bitsPerSample) {
        case 8:
            sampleFormat = PA_SAMPLE_U8;
            return true;
        case 16:
            sampleFormat = PA_SAMPLE_S16LE;
            return true;
        case 24:
            sampleFormat = PA_SAMPLE_S24LE;
            return true;
        case 32:
            sampleFormat = PA_SAMPLE_S32LE;
            return true;
        default:
            return false;
    }
}

std::chrono::nanoseconds monotonicNow() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace

std::unique_ptr<PulseCaptureDevice> PulseCaptureDevice::open(
    const char* sourceName, const CaptureFormat& format, CaptureCallback callback,
    uintptr_t instance, std::string& error, std::chrono::milliseconds answerTimeout) {
    pa_sample_spec spec{};
    spec.rate = format.samplesPerSec;
    spec.channels = static_cast<uint8_t>(format.channels);
    if (!sampleFormatOf(format, spec.format) || format.channels > PA_CHANNELS_MAX ||
        !pa_sample_spec_valid(&spec) || format.blockAlign != pa_frame_size(&spec)) {
        error = "unsupported capture format";
        return nullptr;
    }
    if (callback == nullptr) {
        error = "no capture callback";
        return nullptr;
    }
    std::unique_ptr<PulseConnection> connection = PulseConnection::connect(error, answerTimeout);
    if (!connection) {
        return nullptr;
    }
    auto device = std::make_unique<PulseCaptureDevice>(Key(), std::move(connection),
                                                       static_cast<uint32_t>(pa_frame_size(&spec)),
                                                       callback, instance);
    if (!device->connectStream(sourceName, spec, error)) {
        return nullptr;
    }
    device->post(CaptureEvent::of(CaptureMessage::Open));
    return device;
}

PulseCaptureDevice::PulseCaptureDevice(Key, std::unique_ptr<PulseConnection> connection,
                                       uint32_t frameBytes, CaptureCallback callback,
                                       uintptr_t instance)
    : m_connection(std::move(connection)),
      m_frameBytes(frameBytes),
      m_callback(callback),
      m_instance(instance),
      m_notifier(std::make_unique<CaptureNotifier>([this](const CaptureEvent& event) {
          uintptr_t param1 = 0;
          switch (event.message) {
              case CaptureMessage::Data:
                  param1 = reinterpret_cast<uintptr_t>(event.buffer);
                  break;
              case CaptureMessage::FramesLost:
                  param1 = static_cast<uintptr_t>(event.frames);
                  break;
              case CaptureMessage::Failed:
                  param1 = reinterpret_cast<uintptr_t>(event.reason.c_str());
                  break;
              case CaptureMessage::Open:
              case CaptureMessage::Close:
                  break;
          }
          m_callback(this, event.message, m_instance, param1, 0);
      })) {}

bool PulseCaptureDevice::connectStream(const char* sourceName, const pa_sample_spec& spec,
                                       std::string& error) {
    PulseLock lock(*m_connection);
    pa_channel_map map{};
    // The channel order of interleaved PCM as the recorder's format defines it.
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
    m_stream = pa_stream_new(m_connection->context(), "Recording", &spec, &map);
    if (m_stream == nullptr) {
        error = "cannot create a record stream: " + m_connection->lastError();
        return false;
    }
    pa_stream_set_state_callback(m_stream, &PulseCaptureDevice::onStreamState, this);
    pa_stream_set_read_callback(m_stream, &PulseCaptureDevice::onReadable, this);
    m_connection->setFailureHandler([this] { fail(m_connection->lastError()); });

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(pa_usec_to_bytes(kServerBuffer, &spec));
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragment, &spec));
    attributes.tlength = static_cast<uint32_t>(-1);  // the rest are for playback
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    // A source chosen by number must never be swapped for another one behind the user's back;
    // the default source may follow the server's default.
    auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED |
        (sourceName != nullptr ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS));
    if (pa_stream_connect_record(m_stream, sourceName, &attributes, flags) < 0) {
        error = "cannot open the capture device: " + m_connection->lastError();
        return false;
    }
    pa_stream* stream = m_stream;
    const bool ready = m_connection->waitFor([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED ||
               state == PA_STREAM_TERMINATED;
    });
    if (!ready || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        error = "cannot open the capture device: " + m_connection->lastError();
        return false;
    }
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(m_stream);
    m_gaps = std::make_unique<CaptureGapDetector>(spec.rate, granted->fragsize / m_frameBytes);
    logGrantedAttributes();
    m_ready = true;
    return true;
}

void PulseCaptureDevice::logGrantedAttributes() const {
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(m_stream);
    const pa_sample_spec* spec = pa_stream_get_sample_spec(m_stream);
    qCDebug(lcCapture,
            "capture: source %s, server buffer %u bytes (%.0f ms), fragment %u bytes (%.0f ms)",
            pa_stream_get_device_name(m_stream), granted->maxlength,
            pa_bytes_to_usec(granted->maxlength, spec) / 1000.0, granted->fragsize,
            pa_bytes_to_usec(granted->fragsize, spec) / 1000.0);
}

PulseCaptureDevice::~PulseCaptureDevice() {
    {
        PulseLock lock(*m_connection);
        m_closing = true;
        m_capturing = false;
        m_connection->setFailureHandler(nullptr);
        if (m_stream != nullptr) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
                pa_stream_disconnect(m_stream);
            }
        }
    }
    // A delivery in progress on the notification thread may still queue a buffer.
    m_notifier->waitIdle();
    {
        PulseLock lock(*m_connection);
        if (m_stream != nullptr) {
            pa_stream_unref(m_stream);
        }
    }
    m_connection.reset();  // no server callback runs from here on
    if (m_ready) {
        m_notifier->post(CaptureEvent::of(CaptureMessage::Close));
    }
    m_notifier.reset();  // delivers what is pending, Close last
}

void PulseCaptureDevice::addBuffer(CaptureBuffer& buffer) {
    PulseLock lock(*m_connection);
    buffer.bytesRecorded = 0;
    buffer.flags &= ~kCaptureBufferDone;
    m_queue.push_back(&buffer);
}

void PulseCaptureDevice::start() {
    PulseLock lock(*m_connection);
    if (m_capturing || m_failed || m_closing) {
        return;
    }
    m_capturing = true;
    m_gaps->restart();
    // Whatever the server kept from before a stop is not part of this capture.
    if (pa_operation* flush = pa_stream_flush(m_stream, nullptr, nullptr)) {
        pa_operation_unref(flush);
    }
    corkStream(false);
}

void PulseCaptureDevice::stop() {
    m_notifier->waitDelivered(halt(false));
}

void PulseCaptureDevice::reset() {
    m_notifier->waitDelivered(halt(true));
}

uint64_t PulseCaptureDevice::halt(bool handBackAll) {
    PulseLock lock(*m_connection);
    const bool wasCapturing = m_capturing;
    if (m_capturing) {
        readAvailable();  // what has reached us belongs to this capture
        m_capturing = false;
        corkStream(true);
    }
    postDroppedFrames();
    if (handBackAll) {
        while (!m_queue.empty()) {
            handBackFront();
        }
    } else if (wasCapturing && !m_queue.empty()) {
        handBackFront();
    }
    return m_lastPosted;
}

void PulseCaptureDevice::corkStream(bool cork) {
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return;
    }
    if (pa_operation* operation = pa_stream_cork(m_stream, cork ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(operation);
    }
}

void PulseCaptureDevice::onReadable(pa_stream*, size_t, void* self) {
    static_cast<PulseCaptureDevice*>(self)->readAvailable();
}

void PulseCaptureDevice::readAvailable() {
    uint64_t framesArrived = 0;
    while (pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0) {
            break;
        }
        framesArrived += bytes / m_frameBytes;
        if (!m_capturing) {
            // Stopped: the sound is not recorded.
        } else if (data == nullptr) {
            m_droppedFrames += bytes / m_frameBytes;  // a hole the server reports itself
        } else {
            deliver(static_cast<const char*>(data), bytes);
        }
        pa_stream_drop(m_stream);
    }
    if (m_capturing && framesArrived > 0) {
        if (uint64_t lost = m_gaps->arrived(monotonicNow(), framesArrived)) {
            postDroppedFrames();
            post(CaptureEvent::framesLost(lost));
        }
    }
}

void PulseCaptureDevice::deliver(const char* data, size_t bytes) {
    while (bytes > 0) {
        if (m_queue.empty()) {
            m_droppedFrames += bytes / m_frameBytes;
            return;
        }
        postDroppedFrames();
        CaptureBuffer& buffer = *m_queue.front();
        const uint32_t capacity = buffer.bufferLength - buffer.bufferLength % m_frameBytes;
        const size_t chunk = std::min<size_t>(bytes, capacity - m_filled);
        std::memcpy(buffer.data + m_filled, data, chunk);
        m_filled += static_cast<uint32_t>(chunk);
        data += chunk;
        bytes -= chunk;
        if (m_filled == capacity) {
            handBackFront();
        }
    }
}

void PulseCaptureDevice::handBackFront() {
    CaptureBuffer* buffer = m_queue.front();
    m_queue.pop_front();
    buffer->bytesRecorded = m_filled;
    buffer->flags |= kCaptureBufferDone;
    m_filled = 0;
    post(CaptureEvent::data(buffer));
}

void PulseCaptureDevice::postDroppedFrames() {
    if (m_droppedFrames > 0) {
        post(CaptureEvent::framesLost(m_droppedFrames));
        m_droppedFrames = 0;
    }
}

void PulseCaptureDevice::onStreamState(pa_stream* stream, void* self) {
    auto* device = static_cast<PulseCaptureDevice*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        device->fail(device->m_connection->lastError());
    }
    device->m_connection->signal();
}

void PulseCaptureDevice::fail(const std::string& reason) {
    if (!m_ready || m_failed || m_closing) {
        return;  // while opening, open() reports it
    }
    m_failed = true;
    m_capturing = false;
    postDroppedFrames();
    if (!m_queue.empty() && m_filled > 0) {
        handBackFront();
    }
    post(CaptureEvent::failed(reason));
}

uint64_t PulseCaptureDevice::post(CaptureEvent event) {
    m_lastPosted = m_notifier->post(std::move(event));
    return m_lastPosted;
}
