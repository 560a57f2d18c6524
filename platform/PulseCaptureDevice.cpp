// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseCaptureDevice.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// What the server granted each recording: for finding out about dropouts, quiet unless asked for
// (QT_LOGGING_RULES="zelmora.capture.debug=true").
Q_LOGGING_CATEGORY(lcCapture, "zelmora.capture", QtInfoMsg)

// The longest the server holds sound back before handing it over: what a stop cannot reach,
// since the source has not delivered it yet, stays below one MP3 frame. A monitor kept ready
// keeps its sink rendering no further ahead than this, so little is missed at a start.
constexpr pa_usec_t kFragment = 20 * PA_USEC_PER_MSEC;
// While a monitor records: the sink renders this far ahead and hands it over at once, so a stop
// misses nothing; delivered 10 times a second, as often as a level meter refreshes. Each
// delivery wakes the sink, the server and this process: at 20 ms the server spent as much on a
// recording as the recorder.
constexpr pa_usec_t kMonitorFragment = 100 * PA_USEC_PER_MSEC;
// Sound is told as it lands in a buffer in stretches of at least this much (fragments taken
// together), enough for a level meter's 10 refreshes a second: a message per fragment would wake
// the notification thread 50 times a second, and each wake-up costs more than what it tells.
constexpr pa_usec_t kFilledInterval = 100 * PA_USEC_PER_MSEC;
// Whether what the server last refused or ended was the source itself: its device unplugged or
// switched off ends the stream with "Entity killed", and a stream opened again after a pause
// finds "No such entity".
bool SourceGone(const PulseConnection& connection) {
    const int error = pa_context_errno(connection.context());
    return !connection.failed() && (error == PA_ERR_KILLED || error == PA_ERR_NOENTITY);
}

// How often the stream's timing is read to find sound that never came.
constexpr pa_usec_t kReadingInterval = 200 * PA_USEC_PER_MSEC;
// The same while a monitor records in its long fragments. Each reading wakes the server's main
// thread and the source's thread, as a delivery does; a gap is still told once it has ended, or
// at the stop, which takes a reading of its own.
constexpr pa_usec_t kMonitorReadingInterval = PA_USEC_PER_SEC;
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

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

// When the server took a timing snapshot, on the monotonic clock: the snapshot carries the
// server's wall-clock time, and an answer may have waited (this process frozen) before it was
// read.
std::chrono::nanoseconds snapshotTime(const pa_timing_info& info) {
    timeval wallNow{};
    pa_gettimeofday(&wallNow);
    const pa_usec_t age = pa_timeval_cmp(&wallNow, &info.timestamp) > 0
                              ? pa_timeval_diff(&wallNow, &info.timestamp)
                              : 0;
    return monotonicNow() - std::chrono::microseconds(age);
}

}  // namespace

std::unique_ptr<PulseCaptureDevice> PulseCaptureDevice::open(
    const char* sourceName, const CaptureFormat& format, CaptureCallback callback,
    std::string& error, std::chrono::milliseconds answerTimeout) {
    if (callback == nullptr) {
        error = "no capture callback";
        return nullptr;
    }
    std::unique_ptr<PulseCaptureDevice> device =
        make(sourceName, format, std::move(callback), error, answerTimeout);
    if (device) {
        PulseLock lock(*device->m_connection);
        device->m_ready = true;
        device->post(CaptureEvent::of(CaptureMessage::Open));
    }
    return device;
}

std::unique_ptr<PulseCaptureDevice> PulseCaptureDevice::openWaiting(
    const char* sourceName, const CaptureFormat& format, std::string& error,
    std::chrono::milliseconds answerTimeout) {
    return make(sourceName, format, nullptr, error, answerTimeout);
}

std::unique_ptr<PulseCaptureDevice> PulseCaptureDevice::make(
    const char* sourceName, const CaptureFormat& format, CaptureCallback callback,
    std::string& error, std::chrono::milliseconds answerTimeout) {
    pa_sample_spec spec{};
    spec.rate = format.samplesPerSec;
    spec.channels = static_cast<uint8_t>(format.channels);
    if (!sampleFormatOf(format, spec.format) || format.channels > PA_CHANNELS_MAX ||
        !pa_sample_spec_valid(&spec) || format.blockAlign != pa_frame_size(&spec)) {
        error = "unsupported capture format";
        return nullptr;
    }
    std::unique_ptr<PulseConnection> connection = PulseConnection::connect(error, answerTimeout);
    if (!connection) {
        return nullptr;
    }
    auto device = std::make_unique<PulseCaptureDevice>(Key(), std::move(connection),
                                                       static_cast<uint32_t>(pa_frame_size(&spec)),
                                                       std::move(callback));
    if (sourceName != nullptr) {
        device->m_sourceName = sourceName;
    }
    device->m_spec = spec;
    if (!device->connectStream(sourceName, spec, error)) {
        return nullptr;
    }
    return device;
}

bool PulseCaptureDevice::adopt(CaptureCallback callback) {
    PulseLock lock(*m_connection);
    if (m_ready || callback == nullptr || m_connection->failed() || m_stream == nullptr ||
        pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return false;
    }
    // Before the first post: the notification thread reads it only for what is posted later.
    m_callback = std::move(callback);
    m_ready = true;
    post(CaptureEvent::of(CaptureMessage::Open));
    return true;
}

bool PulseCaptureDevice::waiting() const {
    PulseLock lock(*m_connection);
    return !m_ready && !m_connection->failed() && m_stream != nullptr &&
           pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

PulseCaptureDevice::PulseCaptureDevice(Key, std::unique_ptr<PulseConnection> connection,
                                       uint32_t frameBytes, CaptureCallback callback)
    : m_connection(std::move(connection)),
      m_frameBytes(frameBytes),
      m_callback(std::move(callback)),
      m_notifier(std::make_unique<DeliveryThread<CaptureEvent>>(
          "zelmora-capture",
          [this](const CaptureEvent& event) {
              m_callback(*this, event);
              if (event.message != CaptureMessage::Close) {  // Close comes once the loop is gone
                  // A stop that drains waits for buffers the callback may queue again.
                  PulseLock lock(*m_connection);
                  ++m_delivered;
                  m_connection->signal();
              }
          },
          DeliveryThread<CaptureEvent>::AtEnd::DeliverPending)) {}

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
    // As much as the server grants: what it holds while we cannot read is not lost.
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragment, &spec));
    attributes.tlength = static_cast<uint32_t>(-1);  // the rest are for playback
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    // A source chosen by name must never be swapped for another one behind the user's back;
    // the default source may follow the server's default.
    auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED |
        (sourceName != nullptr ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS));
    if (pa_stream_connect_record(m_stream, sourceName, &attributes, flags) < 0) {
        error = "cannot open the capture device: " + m_connection->lastError();
        return false;
    }
    pa_stream* stream = m_stream;
    // A resume waits no longer once the program ends.
    const bool ready = m_connection->waitFor([this, stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || state == PA_STREAM_FAILED ||
               state == PA_STREAM_TERMINATED || m_cutShort;
    });
    if (!ready || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        error = "cannot open the capture device: " + m_connection->lastError();
        return false;
    }
    m_connection->waitFor(pa_context_get_source_info_by_index(
                              m_connection->context(), pa_stream_get_device_index(m_stream),
                              &PulseCaptureDevice::onSourceInfo, this),
                          [this] { return m_cutShort; });
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(m_stream);
    m_intervalBytes = static_cast<uint32_t>(pa_usec_to_bytes(kFilledInterval, &spec));
    m_tellBytes = tellBytesFor(granted->fragsize);
    m_grantedFragment = granted->fragsize;
    m_gaps = std::make_unique<CaptureGapDetector>(spec.rate, granted->fragsize / m_frameBytes);
    if (m_readingTimer == nullptr) {
        m_readingTimer = pa_context_rttime_new(m_connection->context(), PA_USEC_INVALID,
                                               &PulseCaptureDevice::onReadingDue, this);
    }
    logGrantedAttributes();
    return true;
}

void PulseCaptureDevice::onSourceInfo(pa_context*, const pa_source_info* info, int last,
                                      void* self) {
    if (last == 0 && info != nullptr) {
        static_cast<PulseCaptureDevice*>(self)->m_monitor =
            info->monitor_of_sink != PA_INVALID_INDEX;
    }
}

void PulseCaptureDevice::setFragment(pa_usec_t fragment) {
    if (m_stream == nullptr || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return;
    }
    pa_buffer_attr attributes = *pa_stream_get_buffer_attr(m_stream);
    attributes.fragsize =
        static_cast<uint32_t>(pa_usec_to_bytes(fragment, pa_stream_get_sample_spec(m_stream)));
    // Until the server answers, jitter is reckoned for the larger of the two.
    m_gaps->setFragmentFrames(std::max(attributes.fragsize, m_grantedFragment) / m_frameBytes);
    m_tellBytes = tellBytesFor(attributes.fragsize);
    if (pa_operation* operation = pa_stream_set_buffer_attr(
            m_stream, &attributes, &PulseCaptureDevice::onBufferAttributes, this)) {
        pa_operation_unref(operation);
    }
}

void PulseCaptureDevice::onBufferAttributes(pa_stream* stream, int success, void* self) {
    auto* device = static_cast<PulseCaptureDevice*>(self);
    if (device->m_closing || !success) {
        return;
    }
    device->m_grantedFragment = pa_stream_get_buffer_attr(stream)->fragsize;
    device->m_gaps->setFragmentFrames(device->m_grantedFragment / device->m_frameBytes);
    device->m_tellBytes = device->tellBytesFor(device->m_grantedFragment);
    device->logGrantedAttributes();
}

uint32_t PulseCaptureDevice::tellBytesFor(uint32_t fragmentBytes) const {
    // Within half a fragment of the interval: deliveries about as long as the interval, a little
    // short or long as the source's clock falls, are each told, not every other one.
    const uint32_t half = fragmentBytes / 2 / m_frameBytes * m_frameBytes;
    return std::max({m_intervalBytes > half ? m_intervalBytes - half : 0, half, m_frameBytes});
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
        if (m_readingTimer != nullptr) {
            pa_threaded_mainloop_get_api(m_connection->loop())->time_free(m_readingTimer);
            m_readingTimer = nullptr;
        }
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
    if (m_ready) {         // adopted, or opened with its receiver
        m_notifier->post(CaptureEvent::of(CaptureMessage::Close));
    }
    m_notifier.reset();  // delivers what is pending, Close last
}

void PulseCaptureDevice::addBuffer(CaptureBuffer& buffer) {
    PulseLock lock(*m_connection);
    buffer.bytesRecorded = 0;
    buffer.flags &= ~kCaptureBufferDone;
    m_queue.push_back(&buffer);
    if (m_capturing) {
        readAvailable();  // what the server kept while no buffer was queued
    }
    m_connection->signal();
}

void PulseCaptureDevice::start() {
    PulseLock lock(*m_connection);
    if (m_capturing || m_failed || m_closing || !m_ready || m_paused) {
        return;
    }
    m_capturing = true;
    // Whatever the server kept from before a stop is not part of this capture.
    discardAvailable();
    if (pa_operation* flush = pa_stream_flush(m_stream, nullptr, nullptr)) {
        pa_operation_unref(flush);
    }
    m_takenBytes = 0;
    m_firstSoundAt.reset();
    m_stopAskedAt.store(0, std::memory_order_release);
    m_gaps->restart();
    m_readingInterval = kReadingInterval;
    if (m_monitor) {
        setFragment(kMonitorFragment);
        m_readingInterval = kMonitorReadingInterval;
    }
    corkStream(false);
    takeReading();
    scheduleReading(true);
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
        drain();  // what the server holds belongs to this capture
        m_capturing = false;
        scheduleReading(false);
        corkStream(true);
        if (m_monitor) {
            setFragment(kFragment);  // ready again for a start that misses little
        }
    }
    if (handBackAll) {
        while (!m_queue.empty()) {
            handBackFront();
        }
    } else if (wasCapturing && !m_failed && !m_queue.empty()) {
        handBackFront();
    }
    return m_lastPosted;
}

void PulseCaptureDevice::drain() {
    m_draining = true;
    scheduleReading(false);
    // A busy machine may reach this well after Stop was asked for: the sound after it is not
    // the take's, nor lost from it.
    std::chrono::nanoseconds stoppedAt = monotonicNow();
    if (const int64_t asked = m_stopAskedAt.load(std::memory_order_acquire); asked != 0) {
        stoppedAt = std::min(stoppedAt, std::chrono::nanoseconds(asked));
    }
    // The stream's timing at this moment says how much the server holds for us.
    m_snapshotValid = false;
    m_connection->waitFor(
        pa_stream_update_timing_info(m_stream, &PulseCaptureDevice::onTimingInfo, this),
        [this] { return m_cutShort; });
    const bool known = m_snapshotValid;
    const uint64_t target = m_snapshotFrames * m_frameBytes;
    if (known) {
        m_takeLimit = target;  // what comes later was captured after the stop
    } else {
        readAvailable();  // what has reached us already
    }
    while (known && !m_failed && !m_cutShort) {
        readAvailable();
        if (m_takenBytes >= target) {
            break;
        }
        if (m_queue.empty() && m_delivered == m_lastPosted) {
            break;  // no buffer queued and none on its way back: the rest cannot be taken
        }
        const uint64_t taken = m_takenBytes;
        const uint64_t delivered = m_delivered;
        const size_t queued = m_queue.size();
        // Sound, a buffer or a delivery's end; none for seconds: the server stopped answering.
        if (!m_connection->waitFor([&] {
                return m_takenBytes != taken || m_delivered != delivered ||
                       m_queue.size() != queued || m_failed || m_cutShort;
            })) {
            break;
        }
    }
    m_draining = false;
    m_takeLimit = kNoLimit;
    if (m_failed) {
        return;  // the failure ended the stream's messages
    }
    if (known) {
        reportLost(m_gaps->reading(m_snapshotAt, m_snapshotFrames));
    } else {
        // No answer: what the server had not delivered by the stop is reckoned against the
        // clock, as while capturing, from the first sound's arrival if no answer came at all.
        if (m_firstSoundAt) {
            reportLost(m_gaps->reading(*m_firstSoundAt, m_firstSoundFrames));
        }
        reportLost(m_gaps->reading(stoppedAt, m_takenBytes / m_frameBytes));
    }
    reportLost(m_gaps->finish());
    if (known && m_takenBytes < target) {
        reportLost((target - m_takenBytes) / m_frameBytes);  // held, but not taken in
    }
}

void PulseCaptureDevice::pause() {
    m_notifier->waitDelivered(hold());
}

uint64_t PulseCaptureDevice::hold() {
    PulseLock lock(*m_connection);
    if (!m_capturing) {
        return m_lastPosted;
    }
    drain();  // the sound up to the pause is the take's; a gap before it is told now
    m_capturing = false;
    scheduleReading(false);
    if (m_failed) {
        return m_lastPosted;
    }
    // The sound before the pause goes to the file now, not after the resume.
    if (!m_queue.empty() && m_filled > 0) {
        handBackFront();
    }
    m_paused = true;
    if (m_monitor) {
        // A monitor's stream stays, corked: a closed one would let the sink render seconds
        // ahead for a player with a large buffer, and a resume would miss that much of what is
        // played after it. Kept as a monitor kept ready is, in the shortest fragments.
        corkStream(true);
        setFragment(kFragment);
    } else {
        closeStream();
    }
    return m_lastPosted;
}

void PulseCaptureDevice::resume() {
    {
        PulseLock lock(*m_connection);
        if (!m_paused || m_failed || m_closing) {
            return;
        }
        m_paused = false;
    }
    // Without the lock, which connecting waits under. Nothing else touches the stream
    // meanwhile: the caller's thread is the only one that starts, pauses and stops.
    std::string error;
    const bool connected =
        m_stream != nullptr ||
        connectStream(m_sourceName ? m_sourceName->c_str() : nullptr, m_spec, error);
    PulseLock lock(*m_connection);
    if (!connected) {
        // The source went while paused, or the server: the stream has ended.
        const bool sourceGone = SourceGone(*m_connection);
        closeStream();
        fail(error, sourceGone);
        return;
    }
    if (m_failed) {
        return;
    }
    // A new reckoning: the time paused is no gap. What a corked stream still took in before
    // the pause took hold is not the take's.
    m_capturing = true;
    discardAvailable();
    if (pa_operation* flush = pa_stream_flush(m_stream, nullptr, nullptr)) {
        pa_operation_unref(flush);
    }
    m_gaps->restart();
    m_takenBytes = 0;
    m_firstSoundAt.reset();
    m_stopAskedAt.store(0, std::memory_order_release);
    if (m_monitor) {
        setFragment(kMonitorFragment);
    }
    corkStream(false);
    takeReading();
    scheduleReading(true);
}

void PulseCaptureDevice::closeStream() {
    if (m_readingTimer != nullptr) {
        pa_threaded_mainloop_get_api(m_connection->loop())->time_free(m_readingTimer);
        m_readingTimer = nullptr;
    }
    if (m_stream != nullptr) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
            pa_stream_disconnect(m_stream);
        }
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_peekOffset = 0;
}

void PulseCaptureDevice::stopAsked() {
    int64_t none = 0;
    m_stopAskedAt.compare_exchange_strong(none, monotonicNow().count(), std::memory_order_acq_rel);
}

void PulseCaptureDevice::cutShort() {
    PulseLock lock(*m_connection);
    m_cutShort = true;
    m_connection->signal();
}

void PulseCaptureDevice::corkStream(bool cork) {
    if (m_stream == nullptr || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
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
    if (!m_capturing) {
        discardAvailable();  // stopped: the sound is not recorded
        return;
    }
    const uint64_t takenBefore = m_takenBytes;
    while (!m_queue.empty() && m_takenBytes < m_takeLimit) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0) {
            break;
        }
        if (data == nullptr) {  // a hole the server reports itself
            m_takenBytes += bytes;
            reportLost(bytes / m_frameBytes);
            pa_stream_drop(m_stream);
            continue;
        }
        CaptureBuffer& buffer = *m_queue.front();
        const uint32_t capacity = buffer.bufferLength - buffer.bufferLength % m_frameBytes;
        const size_t chunk = std::min<uint64_t>(
            {bytes - m_peekOffset, capacity - m_filled, m_takeLimit - m_takenBytes});
        std::memcpy(buffer.data + m_filled, static_cast<const char*>(data) + m_peekOffset, chunk);
        m_filled += static_cast<uint32_t>(chunk);
        m_peekOffset += chunk;
        m_takenBytes += chunk;
        if (m_filled == capacity) {
            handBackFront();
        }
        if (m_peekOffset == bytes) {
            pa_stream_drop(m_stream);
            m_peekOffset = 0;
        }
    }
    if (!m_queue.empty()) {
        tellFilled(false);
    }
    if (takenBefore == 0 && m_takenBytes > 0) {
        m_firstSoundAt = monotonicNow();
        m_firstSoundFrames = m_takenBytes / m_frameBytes;
        if (!m_draining) {
            // The gap detector's clock starts at the first reading with sound: taken now, not
            // up to a reading interval later, so that a source that falls silent at once has
            // all of its silence reckoned.
            takeReading();
        }
    }
    if (m_draining && m_takenBytes != takenBefore) {
        m_connection->signal();
    }
}

void PulseCaptureDevice::discardAvailable() {
    const void* data = nullptr;
    size_t bytes = 0;
    while (m_stream != nullptr && pa_stream_readable_size(m_stream) > 0 &&
           pa_stream_peek(m_stream, &data, &bytes) == 0 && bytes > 0) {
        pa_stream_drop(m_stream);
    }
    m_peekOffset = 0;
}

void PulseCaptureDevice::scheduleReading(bool enabled) {
    if (m_readingTimer != nullptr) {
        pa_context_rttime_restart(m_connection->context(), m_readingTimer,
                                  enabled ? pa_rtclock_now() + m_readingInterval : PA_USEC_INVALID);
    }
}

void PulseCaptureDevice::onReadingDue(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                      void* self) {
    auto* device = static_cast<PulseCaptureDevice*>(self);
    if (device->m_capturing && !device->m_draining) {
        device->takeReading();
        device->scheduleReading(true);
    }
}

void PulseCaptureDevice::takeReading() {
    if (m_stream == nullptr || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        return;
    }
    if (pa_operation* operation =
            pa_stream_update_timing_info(m_stream, &PulseCaptureDevice::onTimingInfo, this)) {
        pa_operation_unref(operation);
    }
}

void PulseCaptureDevice::onTimingInfo(pa_stream*, int success, void* self) {
    auto* device = static_cast<PulseCaptureDevice*>(self);
    if (device->m_closing || !device->m_capturing || !success) {
        return;
    }
    const pa_timing_info* info = pa_stream_get_timing_info(device->m_stream);
    if (info == nullptr || info->read_index_corrupt || info->write_index_corrupt) {
        return;
    }
    // The read index is what we have dropped; the current fragment's taken part is ours too.
    const int64_t held =
        info->write_index - info->read_index - static_cast<int64_t>(device->m_peekOffset);
    device->m_snapshotFrames =
        (device->m_takenBytes + static_cast<uint64_t>(std::max<int64_t>(held, 0))) /
        device->m_frameBytes;
    device->m_snapshotAt = snapshotTime(*info);
    device->m_snapshotValid = true;
    if (!device->m_draining) {
        device->reportLost(device->m_gaps->reading(device->m_snapshotAt, device->m_snapshotFrames));
    }
}

void PulseCaptureDevice::tellFilled(bool all) {
    const uint32_t untold = m_filled - m_told;
    if (untold > 0 && (all || untold >= m_tellBytes)) {
        m_callback(*this, CaptureEvent::filled(m_queue.front(), m_told, untold));
        m_told = m_filled;
    }
}

void PulseCaptureDevice::handBackFront() {
    tellFilled(true);  // before the buffer goes back, as the receiver may queue it again
    CaptureBuffer* buffer = m_queue.front();
    m_queue.pop_front();
    buffer->bytesRecorded = m_filled;
    buffer->flags |= kCaptureBufferDone;
    m_filled = 0;
    m_told = 0;
    post(CaptureEvent::data(buffer));
}

void PulseCaptureDevice::reportLost(uint64_t frames) {
    if (frames > 0) {
        post(CaptureEvent::framesLost(frames));
    }
}

void PulseCaptureDevice::onStreamState(pa_stream* stream, void* self) {
    auto* device = static_cast<PulseCaptureDevice*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        device->fail(device->m_connection->lastError(), SourceGone(*device->m_connection));
    }
    device->m_connection->signal();
}

void PulseCaptureDevice::fail(const std::string& reason, bool sourceGone) {
    if (!m_ready || m_failed || m_closing) {
        return;  // while opening, open() reports it
    }
    m_failed = true;
    m_capturing = false;
    scheduleReading(false);
    if (!m_queue.empty() && m_filled > 0) {
        handBackFront();
    }
    post(CaptureEvent::failed(reason, sourceGone));
}

uint64_t PulseCaptureDevice::post(CaptureEvent event) {
    m_lastPosted = m_notifier->post(std::move(event));
    return m_lastPosted;
}
