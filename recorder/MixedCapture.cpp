// SPDX-License-Identifier: GPL-3.0-or-later
#include "MixedCapture.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

constexpr uint32_t kFrameBytes = CaptureFormat::kFrameBytes;
// Each side's buffers: 100 ms, as a monitor delivers, so the mix keeps up with both.
constexpr uint32_t kSideBufferBytes = CaptureFormat::kRate / 10 * kFrameBytes;
// What a change of output may cost the computer's side without a word: one monitor fragment.
constexpr std::chrono::milliseconds kUntoldGap(100);

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<MixedCapture> MixedCapture::open(CaptureSystem& system,
                                                 const std::string& voiceSource,
                                                 const CaptureFormat& format,
                                                 CaptureCallback callback, std::string& error) {
    error.clear();
    auto device = std::make_unique<MixedCapture>(Key(), system, voiceSource, format,
                                                 std::move(callback), error);
    if (!error.empty()) {
        return nullptr;
    }
    return device;
}

MixedCapture::MixedCapture(Key, CaptureSystem& system, std::string voiceSource,
                           CaptureFormat format, CaptureCallback callback, std::string& error)
    : m_system(system),
      m_voiceSource(std::move(voiceSource)),
      m_format(format),
      m_callback(std::move(callback)),
      m_mix(error) {
    if (!m_mix.ok()) {
        return;
    }
    // Until the computer's side comes, the take is the voice's alone.
    m_computerLost = true;
    m_computerLostReason =
        QT_TRANSLATE_NOOP("Recorder", "its output did not answer before the end");
    m_voice = openSide(m_voiceSource, CaptureSide::Voice, 0, error);
    if (!m_voice) {
        return;
    }
    // The computer's side is opened on the watch's thread, as its first answer names the default
    // output, and joins the voice when it is ready: the monitor of a sink that renders seconds
    // ahead for a player with a large buffer is ready only once that is rendered, and the voice
    // records from the Record press meanwhile.
    std::string watchError;
    m_output =
        m_system.watchDefaultOutput([this](const std::string& name) { follow(name); }, watchError);
    if (!m_output) {  // no following: the output of now, for the whole take
        follow(m_system.defaultOutputMonitor(), false);
    }
}

MixedCapture::~MixedCapture() {
    endFollowing();
    std::unique_ptr<Side> voice;
    std::unique_ptr<Side> computer;
    {
        std::lock_guard lock(m_sidesMutex);
        voice = std::move(m_voice);
        computer = std::move(m_computer);
    }
    computer.reset();
    voice.reset();
}

std::unique_ptr<MixedCapture::Side> MixedCapture::openSide(const std::string& source,
                                                           CaptureSide side, uint64_t stream,
                                                           std::string& error) {
    auto opened = std::make_unique<Side>();
    for (size_t i = 0; i < Side::kBuffers; ++i) {
        opened->storage[i].assign(kSideBufferBytes, 0);
        opened->buffers[i] = CaptureBuffer{opened->storage[i].data(), kSideBufferBytes, 0, 0};
    }
    CaptureCallback callback;
    if (side == CaptureSide::Voice) {
        callback = [this](CaptureDevice& device, const CaptureEvent& event) {
            onVoice(device, event);
        };
    } else {
        callback = [this, stream](CaptureDevice& device, const CaptureEvent& event) {
            onComputer(device, event, stream);
        };
    }
    opened->device = m_system.open(source, m_format, std::move(callback), error);
    if (!opened->device) {
        return nullptr;
    }
    queueAll(*opened);
    return opened;
}

void MixedCapture::queueAll(Side& side) {
    for (CaptureBuffer& buffer : side.buffers) {
        side.device->addBuffer(buffer);
    }
}

void MixedCapture::addBuffer(CaptureBuffer& buffer) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(&buffer);
}

void MixedCapture::start() {
    {
        std::lock_guard lock(m_sidesMutex);
        m_started = true;
        if (m_computer) {
            m_computer->device->start();
        }
        if (m_voice) {
            m_voice->device->start();
        }
    }
    m_sidesChanged.notify_all();
}

void MixedCapture::endFollowing() {
    {
        std::lock_guard lock(m_sidesMutex);
        m_stopped = true;
    }
    m_sidesChanged.notify_all();
    m_output.reset();
}

void MixedCapture::stop() {
    // No change of output from here on: the watch waits for one under way.
    endFollowing();
    CaptureDevice* voice = nullptr;
    CaptureDevice* computer = nullptr;
    {
        std::lock_guard lock(m_sidesMutex);
        m_stopped = true;
        std::tie(voice, computer) = sideDevices();
    }
    // The voice, the take's clock, ends at the Stop as a take of one source does; then the
    // computer's side, whose sound up to then is mixed in after the voice's last (its queue
    // holds more than the voice's last buffer takes of it).
    if (voice != nullptr) {
        voice->stop();
    }
    if (computer != nullptr) {
        computer->stop();
    }
    std::vector<CaptureEvent> out;
    std::lock_guard emitLock(m_emitMutex);
    {
        std::lock_guard lock(m_mutex);
        // The computer's side runs behind the voice by its queue: what it made up to the stop
        // is in the take, after the voice's last sound, rather than lost.
        if (!m_voiceLost) {
            m_mix.drainComputer(m_scratch);
            append(m_scratch.data(), m_scratch.size() / CaptureFormat::kChannels, out, true);
        }
        tellComputerLost(out);
        if (!m_queue.empty() && m_queue.front()->bytesRecorded > 0) {
            handBackFront(out);
        }
    }
    deliver(out);
}

void MixedCapture::reset() {
    endFollowing();
    CaptureDevice* voice = nullptr;
    CaptureDevice* computer = nullptr;
    {
        std::lock_guard lock(m_sidesMutex);
        m_stopped = true;
        std::tie(voice, computer) = sideDevices();
    }
    {
        std::lock_guard lock(m_mutex);
        m_requeueing = false;
    }
    if (computer != nullptr) {
        computer->reset();
    }
    if (voice != nullptr) {
        voice->reset();
    }
    std::vector<CaptureEvent> out;
    std::lock_guard emitLock(m_emitMutex);
    {
        std::lock_guard lock(m_mutex);
        while (!m_queue.empty()) {
            handBackFront(out);
        }
    }
    deliver(out);
}

void MixedCapture::cutShort() {
    {
        std::lock_guard lock(m_sidesMutex);
        m_cutShort = true;
        for (Side* side : {m_voice.get(), m_computer.get()}) {
            if (side != nullptr) {
                side->device->cutShort();
            }
        }
    }
    m_sidesChanged.notify_all();
}

void MixedCapture::stopAsked() {
    std::lock_guard lock(m_sidesMutex);
    for (Side* side : {m_voice.get(), m_computer.get()}) {
        if (side != nullptr) {
            side->device->stopAsked();
        }
    }
}

std::pair<CaptureDevice*, CaptureDevice*> MixedCapture::sideDevices() const {
    return {m_voice ? m_voice->device.get() : nullptr,
            m_computer ? m_computer->device.get() : nullptr};
}

void MixedCapture::pause() {
    std::lock_guard hold(m_holdMutex);
    CaptureDevice* voice = nullptr;
    CaptureDevice* computer = nullptr;
    {
        std::lock_guard lock(m_sidesMutex);
        if (!m_started || m_stopped || m_paused) {
            return;
        }
        m_paused = true;
        std::tie(voice, computer) = sideDevices();
    }
    // As at a stop: the computer's sound up to the pause is queued before the voice's last is
    // mixed with it, and the mix held so far is handed back.
    if (computer != nullptr) {
        computer->pause();
    }
    if (voice != nullptr) {
        voice->pause();
    }
    std::vector<CaptureEvent> out;
    std::lock_guard emitLock(m_emitMutex);
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue.empty() && m_queue.front()->bytesRecorded > 0) {
            handBackFront(out);
        }
    }
    deliver(out);
}

void MixedCapture::resume() {
    std::lock_guard hold(m_holdMutex);
    CaptureDevice* voice = nullptr;
    CaptureDevice* computer = nullptr;
    {
        std::lock_guard lock(m_sidesMutex);
        if (!m_paused || m_stopped) {
            return;
        }
        m_paused = false;
        std::tie(voice, computer) = sideDevices();
    }
    if (computer != nullptr) {
        computer->resume();
    }
    if (voice != nullptr) {
        voice->resume();
    }
}

void MixedCapture::relayFilled(const CaptureEvent& event, CaptureSide side, bool timed) {
    CaptureEvent told = event;
    told.side = side;
    told.timed = timed;
    m_callback(*this, told);
}

void MixedCapture::deliver(std::vector<CaptureEvent>& events) {
    for (const CaptureEvent& event : events) {
        m_callback(*this, event);
    }
    events.clear();
}

void MixedCapture::onVoice(CaptureDevice& device, const CaptureEvent& event) {
    std::vector<CaptureEvent> out;
    switch (event.message) {
        case CaptureMessage::Filled:
            relayFilled(event, CaptureSide::Voice, true);
            return;
        case CaptureMessage::Data: {
            CaptureBuffer& buffer = *event.buffer;
            bool requeue = false;
            std::lock_guard emitLock(m_emitMutex);
            {
                std::lock_guard lock(m_mutex);
                if ((buffer.flags & kCaptureBufferDone) != 0 && buffer.bytesRecorded > 0) {
                    if (!m_voiceBegun) {
                        m_voiceBegun = true;
                        leadWithTheComputer(out);
                    }
                    const size_t frames = buffer.bytesRecorded / kFrameBytes;
                    m_scratch.resize(frames * CaptureFormat::kChannels);
                    m_mix.mix(reinterpret_cast<const int16_t*>(buffer.data), frames,
                              m_scratch.data(), Now());
                    append(m_scratch.data(), frames, out);
                }
                requeue = m_requeueing && !m_voiceLost;
            }
            if (requeue) {
                buffer.bytesRecorded = 0;
                buffer.flags = 0;
                device.addBuffer(buffer);
            }
            deliver(out);
            return;
        }
        case CaptureMessage::FramesLost: {
            std::lock_guard emitLock(m_emitMutex);
            {
                std::lock_guard lock(m_mutex);
                m_mix.skipComputer(event.frames);
                m_framesOut += event.frames;
            }
            CaptureEvent told = event;
            told.side = CaptureSide::Voice;
            out.push_back(told);
            deliver(out);
            return;
        }
        case CaptureMessage::Failed: {
            std::lock_guard emitLock(m_emitMutex);
            {
                std::lock_guard lock(m_mutex);
                m_voiceLost = true;
                if (m_computerLost) {
                    tellComputerLost(out);
                    out.push_back(CaptureEvent::failed(event.reason, event.sourceGone));
                } else {
                    m_voiceIsClock = false;
                    CaptureEvent lost = CaptureEvent::of(CaptureMessage::SideLost);
                    lost.side = CaptureSide::Voice;
                    lost.frames = m_framesOut;
                    lost.reason = event.reason;
                    lost.sourceGone = event.sourceGone;
                    out.push_back(std::move(lost));
                }
            }
            deliver(out);
            return;
        }
        default:
            return;
    }
}

void MixedCapture::onComputer(CaptureDevice& device, const CaptureEvent& event, uint64_t stream) {
    std::vector<CaptureEvent> out;
    switch (event.message) {
        case CaptureMessage::Filled:
            // Its level only; once the voice has gone, its sound is told as it is written into
            // the take instead (a buffer told here just before may then be measured twice).
            if (m_voiceIsClock) {
                relayFilled(event, CaptureSide::Computer, false);
            }
            return;
        case CaptureMessage::Data: {
            CaptureBuffer& buffer = *event.buffer;
            bool requeue = false;
            std::lock_guard emitLock(m_emitMutex);
            {
                std::lock_guard lock(m_mutex);
                const bool current = stream == m_computerStream;
                if (current && (buffer.flags & kCaptureBufferDone) != 0 &&
                    buffer.bytesRecorded > 0) {
                    const size_t frames = buffer.bytesRecorded / kFrameBytes;
                    const auto* sound = reinterpret_cast<const int16_t*>(buffer.data);
                    if (m_voiceLost) {
                        // What was queued of it first, then this: told as the take's time as it
                        // is written, so that the time counts exactly what the take holds.
                        m_mix.computerAlone(sound, frames, m_scratch);
                        append(m_scratch.data(), m_scratch.size() / CaptureFormat::kChannels, out,
                               true);
                    } else {
                        // What a burst let go of (SoundMix::kMostFrames) is missing, and told.
                        const uint64_t dropped = m_mix.droppedFrames();
                        m_mix.addComputer(sound, frames, Now());
                        if (m_mix.droppedFrames() > dropped) {
                            CaptureEvent lost =
                                CaptureEvent::framesLost(m_mix.droppedFrames() - dropped);
                            lost.side = CaptureSide::Computer;
                            out.push_back(std::move(lost));
                        }
                    }
                    if (m_computerGoneSince) {
                        // The new output's first sound: what went missing since the old one
                        // ended is told when it is more than a fragment.
                        // This sound began its length before now.
                        const auto began =
                            std::chrono::steady_clock::now() -
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(static_cast<double>(frames) /
                                                              CaptureFormat::kRate));
                        const auto gap = began - *m_computerGoneSince;
                        m_computerGoneSince.reset();
                        if (gap > kUntoldGap) {
                            CaptureEvent lost = CaptureEvent::framesLost(static_cast<uint64_t>(
                                std::chrono::duration<double>(gap).count() * CaptureFormat::kRate));
                            lost.side = CaptureSide::Computer;
                            out.push_back(std::move(lost));
                        }
                    }
                }
                requeue = current && m_requeueing;
            }
            if (requeue) {
                buffer.bytesRecorded = 0;
                buffer.flags = 0;
                device.addBuffer(buffer);
            }
            deliver(out);
            return;
        }
        case CaptureMessage::FramesLost: {
            CaptureEvent told = event;
            told.side = CaptureSide::Computer;
            out.push_back(told);
            std::lock_guard emitLock(m_emitMutex);
            deliver(out);
            return;
        }
        case CaptureMessage::Failed: {
            std::lock_guard emitLock(m_emitMutex);
            {
                std::lock_guard lock(m_mutex);
                if (stream != m_computerStream || m_computerLost) {
                    return;
                }
                m_computerLost = true;
                m_computerLostAt = m_framesOut;
                m_computerLostReason = event.reason;
                m_computerLostGone = event.sourceGone;
                m_computerGoneSince = std::chrono::steady_clock::now();
                m_mix.restartComputer();
                if (m_voiceLost) {
                    out.push_back(CaptureEvent::failed(event.reason, event.sourceGone));
                }
            }
            deliver(out);
            return;
        }
        default:
            return;
    }
}

void MixedCapture::leadWithTheComputer(std::vector<CaptureEvent>& out) {
    // The server may start the voice's stream seconds after the computer's: what the computer
    // played meanwhile opens the take, beside the voice's silence, told as the take's time,
    // rather than the computer's side running that far behind the voice for the whole take.
    m_mix.leadComputer(m_scratch);
    append(m_scratch.data(), m_scratch.size() / CaptureFormat::kChannels, out, true);
}

void MixedCapture::follow(const std::string& monitor, bool afterTheVoice) {
    uint64_t next = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_computerOpened && monitor.empty()) {
            m_computerLostReason = QT_TRANSLATE_NOOP("Recorder", "there is no output to record");
        } else if (!m_computerOpened && monitor == m_voiceSource) {
            m_computerLostReason =
                QT_TRANSLATE_NOOP("Recorder", "the chosen input is the computer's sound already");
        }
        // The voice's own source would be recorded twice.
        if (monitor.empty() || monitor == m_voiceSource || monitor == m_computerSource) {
            return;
        }
        next = m_computerStream + 1;
    }
    {
        // A sound server adds a stream to a sink's monitor only between two of the sink's
        // renderings, which may be seconds apart, and nothing else it does goes on meanwhile:
        // the voice is started first, so that it records from the press.
        std::unique_lock lock(m_sidesMutex);
        if (afterTheVoice) {
            m_sidesChanged.wait(lock, [this] { return m_started || m_stopped || m_cutShort; });
        }
        if (m_stopped || m_cutShort) {
            return;
        }
    }
    std::string error;
    std::unique_ptr<Side> side = openSide(monitor, CaptureSide::Computer, next, error);
    if (!side) {
        std::lock_guard lock(m_mutex);
        if (!m_computerOpened) {
            m_computerLostReason = error;
        }
        return;  // the old output, if it still plays, goes on being recorded
    }
    std::lock_guard hold(m_holdMutex);
    CaptureDevice* old = nullptr;
    {
        std::lock_guard lock(m_sidesMutex);
        old = m_computer ? m_computer->device.get() : nullptr;
    }
    if (old != nullptr) {
        old->stop();  // its last sound goes into the mix
    }
    {
        std::lock_guard emitLock(m_emitMutex);
        std::lock_guard lock(m_mutex);
        if (m_computerOpened && !m_computerLost) {
            m_computerGoneSince = std::chrono::steady_clock::now();
        }
        m_computerOpened = true;
        m_computerLost = false;  // back: the gap, if long, is told as lost sound
        m_computerStream = next;
        m_computerSource = monitor;
        m_mix.restartComputer();
    }
    std::unique_ptr<Side> replaced;
    CaptureDevice* holdNew = nullptr;
    {
        std::lock_guard lock(m_sidesMutex);
        replaced = std::move(m_computer);
        m_computer = std::move(side);
        if (m_started && !m_stopped) {
            m_computer->device->start();
            holdNew = m_paused ? m_computer->device.get() : nullptr;
        }
    }
    if (holdNew != nullptr) {
        holdNew->pause();
    }
    if (replaced) {
        replaced->device->reset();
    }
}

void MixedCapture::append(const int16_t* samples, size_t frames, std::vector<CaptureEvent>& out,
                          bool told) {
    const char* from = reinterpret_cast<const char*>(samples);
    size_t bytes = frames * kFrameBytes;
    m_framesOut += frames;
    while (bytes > 0 && !m_queue.empty()) {
        CaptureBuffer* buffer = m_queue.front();
        const size_t room =
            (buffer->bufferLength - buffer->bytesRecorded) / kFrameBytes * kFrameBytes;
        const size_t taken = std::min(room, bytes);
        std::memcpy(buffer->data + buffer->bytesRecorded, from, taken);
        if (told && taken > 0) {
            CaptureEvent filled =
                CaptureEvent::filled(buffer, buffer->bytesRecorded, static_cast<uint32_t>(taken));
            filled.side = CaptureSide::Computer;
            out.push_back(std::move(filled));
        }
        buffer->bytesRecorded += static_cast<uint32_t>(taken);
        from += taken;
        bytes -= taken;
        if (buffer->bufferLength - buffer->bytesRecorded < kFrameBytes) {
            handBackFront(out);
        }
    }
    if (bytes > 0) {  // no buffer queued for it, as a device loses what it has no room for
        out.push_back(CaptureEvent::framesLost(bytes / kFrameBytes));
    }
}

void MixedCapture::handBackFront(std::vector<CaptureEvent>& out) {
    if (m_queue.empty()) {
        return;
    }
    CaptureBuffer* buffer = m_queue.front();
    m_queue.pop_front();
    buffer->flags |= kCaptureBufferDone;
    out.push_back(CaptureEvent::data(buffer));
}

void MixedCapture::tellComputerLost(std::vector<CaptureEvent>& out) {
    if (!m_computerLost || m_computerLostTold) {
        return;
    }
    m_computerLostTold = true;
    CaptureEvent lost = CaptureEvent::of(CaptureMessage::SideLost);
    lost.side = CaptureSide::Computer;
    lost.frames = m_computerLostAt;
    lost.reason = m_computerLostReason;
    lost.sourceGone = m_computerLostGone;
    out.push_back(std::move(lost));
}
