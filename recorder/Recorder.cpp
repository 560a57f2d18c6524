// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recorder.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "MixedCapture.h"
#include "PostBox.h"
#include "RecorderMessages.h"
#include "SleepInhibitor.h"
#include "TakeStateFile.h"

namespace {

// How often a recording's file is pushed to the disk while it records.
constexpr std::chrono::seconds kSyncInterval(2);

// Progress is published after this much sound: some 10 times a second while capturing,
// as often as a level meter needs; each post wakes the user-interface thread.
constexpr uint64_t kPublishFrames = CaptureFormat::kRate / 10;

}  // namespace

Recorder::Recorder(CaptureSystem& captureSystem)
    : m_captureSystem(captureSystem), m_postBox(std::make_unique<PostBox>()) {}

Recorder::~Recorder() {
    if (m_worker.joinable()) {
        m_hurry.request_stop();
        m_worker.request_stop();
        m_worker.join();
    }
}

void Recorder::post(std::function<void()> call) {
    m_postBox->post(std::move(call));
}

void Recorder::enter(State next) {
    m_state = next;
}

void Recorder::start(const RecordingJob& job) {
    if (m_state != State::Idle) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_ended = false;
        m_writeFailed = false;
        m_pauseWanted = false;
        m_takePath.clear();
        m_problems.clear();
        m_framesLost = 0;
        m_framesEncoded = 0;
        m_stoppedBy = StopCause::None;
        m_computerFramesLost = 0;
    }
    {
        std::lock_guard lock(m_liveMutex);
        m_measuring = false;
        m_live = {};
        m_live.withComputerSound = job.withComputerSound;
        m_framesPublished = 0;
        m_bytesWritten = 0;
        m_cutAtFrames = m_limits.frames;
        m_cutAtSilence.reset();
        m_silenceLimit = m_limits.silentFrames;
        m_silenceCountsFrom = 0;
        m_sizeLimit = m_limits.bytes;
        m_bitrate = job.bitrate;
    }
    m_durationStopAt = m_limits.frames;
    {
        std::lock_guard lock(m_publishMutex);
        m_published = {};
        m_publishPending = false;
    }
    m_progress = {};
    m_hurry = std::stop_source();
    const uint64_t serial = ++m_serial;
    try {
        m_worker = std::jthread(
            [this, job, serial, hurry = m_hurry.get_token()](std::stop_token stopToken) {
                RecordThreadProc(std::move(stopToken), hurry, job, serial);
            });
    } catch (const std::system_error& error) {
        emit ended(RecordingEnd{{}, {}, {WorkerNotStartedProblem(error.what())}, {}});
        return;
    }
    enter(State::Starting);
    m_awake = std::make_unique<SleepInhibitor>();
    emit started();
}

void Recorder::stop() {
    if (m_state != State::Starting && m_state != State::Recording && m_state != State::Paused) {
        return;
    }
    enter(State::Stopping);
    // The worker ends the recording once the file is complete.
    m_worker.request_stop();
    emit stopping();
}

void Recorder::setStopLimits(const StopLimits& limits) {
    const StopLimits was = std::exchange(m_limits, limits);
    if (m_state == State::Idle) {
        return;  // the next start takes them
    }
    std::lock_guard lock(m_liveMutex);
    // A limit changed counts from the sound that lands from now on: what came before is not
    // judged again. One left as it was keeps counting.
    if (limits.frames != was.frames) {
        m_cutAtFrames =
            limits.frames ? std::optional(m_live.frames + *limits.frames) : std::nullopt;
        m_durationStopAt = m_cutAtFrames;
    }
    if (limits.silentFrames != was.silentFrames) {
        m_silenceLimit = limits.silentFrames;
        m_silenceCountsFrom = m_live.frames;
    }
    m_sizeLimit = limits.bytes;
}

std::optional<uint64_t> Recorder::framesUntilStop() const {
    if (m_state == State::Idle || !m_durationStopAt) {
        return std::nullopt;
    }
    return *m_durationStopAt > m_progress.frames ? *m_durationStopAt - m_progress.frames : 0;
}

void Recorder::pause() {
    if (m_state != State::Starting && m_state != State::Recording) {
        return;
    }
    m_resumeTo = m_state;
    m_pausedSince = m_captureSystem.now();
    enter(State::Paused);
    {
        // Held only between buffers: the worker does the waiting on the device.
        std::lock_guard lock(m_mutex);
        m_pauseWanted = true;
    }
    m_wake.notify_all();
    emit paused();
}

void Recorder::resume() {
    if (m_state != State::Paused) {
        return;
    }
    // Paused while starting, it starts again: the next progress with sound tells it arrived.
    enter(m_resumeTo);
    {
        std::lock_guard lock(m_mutex);
        m_pauseWanted = false;
    }
    m_wake.notify_all();
    emit resumed();
}

std::chrono::nanoseconds Recorder::pausedFor() const {
    if (m_state != State::Paused) {
        return {};
    }
    return std::max(m_captureSystem.now() - m_pausedSince, std::chrono::nanoseconds::zero());
}

void Recorder::keepReady(const std::string& source) {
    m_readySource = source;
    if (m_state == State::Idle) {  // else at the end: the source of a recording is in use
        m_captureSystem.keepReady(source, CaptureFormat{});
    }
}

void Recorder::finish() {
    if (m_state == State::Idle) {
        return;
    }
    m_hurry.request_stop();
    end(false);
}

void Recorder::end(bool handToPlayer) {
    if (m_state == State::Idle) {
        return;
    }
    enter(State::Idle);
    // The worker never waits for this thread, and it has ended or was told to hurry, so the
    // join ends at once, or once the file is complete.
    m_worker.request_stop();
    m_worker.join();
    m_awake.reset();

    QStringList problems;
    bool endedOnItsOwn = false;
    QString takePath;
    StopCause stoppedBy = StopCause::None;
    uint64_t framesEncoded = 0;
    {
        std::lock_guard lock(m_mutex);
        stoppedBy = m_stoppedBy;
        framesEncoded = m_framesEncoded;
        // A limit is an end as Stop's, not a failure.
        endedOnItsOwn = m_ended && stoppedBy == StopCause::None;
        takePath = m_takePath;
        problems = std::move(m_problems);
        m_problems.clear();
        if (m_framesLost > 0) {
            problems.push_back(FramesLostProblem(m_framesLost, CaptureFormat::kRate));
        }
        if (m_computerFramesLost > 0) {
            problems.push_back(
                ComputerFramesLostProblem(m_computerFramesLost, CaptureFormat::kRate));
        }
    }
    {
        std::lock_guard lock(m_liveMutex);
        // Said at Stop, where the take is played; not at finish(), when the program ends.
        if (handToPlayer && m_live.frames > 0 && !m_live.soundHeard) {
            problems.push_back(OnlySilenceProblem(endedOnItsOwn));
        }
        m_progress = m_live;
    }
    if (stoppedBy != StopCause::None) {  // what landed after the limit is not in the take
        m_progress.frames = std::min(m_progress.frames, framesEncoded);
    }
    // The worker has gone: the encoder tells what came of the file this take opened, if any.
    const Mp3FileEnd fileEnd = takePath.isEmpty() ? Mp3FileEnd::NotClosed : m_encoder.fileEnd();
    QString kept;  // where the take's sound is
    QString play;  // what the player gets back: the take, or the file it left alone
    switch (fileEnd) {
        case Mp3FileEnd::Kept:
            kept = play = takePath;
            break;
        case Mp3FileEnd::Moved:
            kept = play = m_encoder.movedTo();
            problems.prepend(TakeMovedProblem(takePath, kept));
            break;
        case Mp3FileEnd::LeftAsItWas:
            play = takePath;
            [[fallthrough]];
        case Mp3FileEnd::Removed:
            // A failure that ended it has said so already.
            if (handToPlayer && !endedOnItsOwn) {
                problems.push_back(NoSoundProblem(takePath, fileEnd == Mp3FileEnd::LeftAsItWas));
            }
            break;
        default:  // no file opened, or one that is lost or empty: the worker's problems say it
            break;
    }
    m_progress.bytesWritten = takePath.isEmpty() ? 0 : m_encoder.bytesWritten();
    // For the next take, unless the program ends.
    if (handToPlayer && m_readySource) {
        m_captureSystem.keepReady(*m_readySource, CaptureFormat{});
    }
    // A named pipe or a device is no file to play, and opening one might never end: only a
    // regular file this take opened goes to the player.
    emit ended(
        RecordingEnd{kept, handToPlayer ? play : QString(), problems, m_progress, stoppedBy});
}

void Recorder::RecordThreadProc(std::stop_token stopToken, std::stop_token hurry,
                                const RecordingJob& job, uint64_t serial) {
    pthread_setname_np(pthread_self(), "zelmora-record");
    record(stopToken, hurry, job, serial);
    // However the take ended, its file is complete and closed: the recording ends.
    post([this, serial] {
        if (serial == m_serial && m_state != State::Idle) {
            end(true);
        }
    });
}

void Recorder::record(std::stop_token stopToken, std::stop_token hurry, const RecordingJob& job,
                      uint64_t serial) {
    // Without the encoder nothing is opened at all.
    if (const EncoderResult loaded = Mp3Encoder::load(); !loaded.ok()) {
        std::lock_guard lock(m_mutex);
        m_problems.push_back(EncoderOpenProblem(loaded, job.path));
        endOnItsOwn();
        return;
    }
    capture(stopToken, hurry, job, serial);
    // A take that got no sound leaves the file as it was.
    const EncoderResult closed = m_encoder.close();
    m_fileOpen.store(false, std::memory_order_release);
    bool opened = false;
    {
        std::lock_guard lock(m_mutex);
        opened = !m_takePath.isEmpty();
    }
    if (opened) {
        RemoveTakeState();  // the take is no longer being recorded, however it went
    }
    if (!closed.ok()) {
        std::lock_guard lock(m_mutex);
        if (m_encoder.fileEnd() == Mp3FileEnd::Lost) {
            m_problems.push_back(TakeLostProblem(m_takePath, closed.reason));
        } else if (!m_writeFailed) {
            m_writeFailed = true;
            m_problems.push_back(
                WriteFailedProblem(closed.reason, m_takePath, m_encoder.bytesWritten() > 0));
        }
    }
}

void Recorder::capture(std::stop_token stopToken, std::stop_token hurry, const RecordingJob& job,
                       uint64_t serial) {
    const CaptureFormat format;
    // Three one-second buffers rotate: while one is encoded, the device fills the others.
    // Declared before the device, which holds them until it is gone.
    std::array<std::vector<char>, 3> storage;
    std::array<CaptureBuffer, 3> buffers{};
    // Before the device exists, so that a failure it reports at once is not missed.
    {
        std::lock_guard lock(m_mutex);
        m_capturing = true;
        m_requeueing = true;
    }
    std::string error;
    CaptureCallback callback = [this, &job, serial](CaptureDevice& from,
                                                    const CaptureEvent& event) {
        onCaptureEvent(from, event, job, serial);
    };
    std::unique_ptr<CaptureDevice> device =
        job.withComputerSound
            ? MixedCapture::open(m_captureSystem, job.source, format, std::move(callback), error)
            : m_captureSystem.open(job.source, format, std::move(callback), error);
    if (!device) {
        std::lock_guard lock(m_mutex);
        m_capturing = false;
        m_problems.push_back(DeviceOpenProblem(error));
        endOnItsOwn();
        return;
    }
    // The file only once the device is open, so that a device that cannot be had leaves it
    // alone. No buffer comes back before start(), so the encoder is still the worker's alone.
    if (const EncoderResult opened = m_encoder.open(job.bitrate, job.path, job.claim);
        !opened.ok()) {
        {
            std::lock_guard lock(m_mutex);
            m_capturing = false;
            m_problems.push_back(EncoderOpenProblem(opened, job.path));
            endOnItsOwn();
        }
        device.reset();
        return;
    }
    m_fileOpen.store(true, std::memory_order_release);
    {
        std::lock_guard lock(m_mutex);
        m_takePath = m_encoder.path();
    }
    const QString takePath = m_encoder.path();
    for (size_t i = 0; i < buffers.size(); ++i) {
        storage[i].assign(format.avgBytesPerSec, 0);
        buffers[i] = CaptureBuffer{storage[i].data(), format.avgBytesPerSec, 0, 0};
        device->addBuffer(buffers[i]);
    }
    {
        // Here, not where the sound lands: a filesystem may take its time to answer.
        const double secondsLeft = SecondsOfSpaceLeft(job.path, job.bitrate);
        std::lock_guard lock(m_liveMutex);
        m_live.secondsLeft = secondsLeft;
        m_measuring = true;
    }
    device->start();
    // Should the program not get to close the file, the next start finds the take again. After
    // the start: the state file is synced to the disk, which may take its time, and the sound
    // meanwhile is the take's.
    WriteTakeState({takePath, job.bitrate});
    {
        // Stop is asked for on the user-interface thread; this thread may get to it only once the
        // sound being encoded is.
        std::stop_callback stopAsked(stopToken, [&device] { device->stopAsked(); });
        // finish() cannot wait for a server that stopped answering, in a stop nor in a pause or
        // a resume. Gone before the device is.
        std::stop_callback cutShort(hurry, [&device] { device->cutShort(); });
        {
            std::unique_lock lock(m_mutex);
            bool devicePaused = false;
            // Every few seconds what was written goes to the disk, here and not on the capture
            // path, so that no buffer waits for the disk and a power cut loses those seconds only.
            // A pause or a resume is carried out here too: the device may wait for the server.
            for (;;) {
                m_wake.wait_for(lock, stopToken, kSyncInterval,
                                [&] { return m_ended || m_pauseWanted != devicePaused; });
                if (m_ended || stopToken.stop_requested()) {
                    break;
                }
                if (m_pauseWanted != devicePaused) {
                    devicePaused = m_pauseWanted;
                    lock.unlock();
                    if (!devicePaused) {
                        device->resume();
                        lock.lock();
                        continue;
                    }
                    // Returns once the sound before the pause is encoded, which is synced now.
                    device->pause();
                } else if (devicePaused) {
                    continue;  // nothing new to sync
                } else {
                    lock.unlock();
                }
                const EncoderResult synced = m_encoder.syncFile();
                lock.lock();
                if (!synced.ok()) {
                    writeFailed(synced.reason);
                }
            }
        }
        {
            // Without m_mutex: both return only after the buffers they hand back went through
            // onBufferDone, which encodes what they hold, the partly filled one included. Buffers
            // go back to the device until stop() returns, so it can drain all the server still
            // holds.
            device->stop();
            {
                std::lock_guard lock(m_mutex);
                m_requeueing = false;
            }
            device->reset();
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_capturing = false;
    }
    {
        std::lock_guard lock(m_liveMutex);
        m_measuring = false;
    }
    device.reset();
}

void Recorder::onCaptureEvent(CaptureDevice& device, const CaptureEvent& event,
                              const RecordingJob& job, uint64_t serial) {
    switch (event.message) {
        case CaptureMessage::Filled:
            onFilled(event, serial);
            break;
        case CaptureMessage::Data:
            onBufferDone(device, *event.buffer, job, serial);
            break;
        case CaptureMessage::FramesLost: {
            std::lock_guard lock(m_mutex);
            // Past a stop limit the sound is no longer the take's: what the device could not
            // hand back meanwhile is not missing from it.
            if (m_stoppedBy != StopCause::None) {
                break;
            }
            (event.side == CaptureSide::Computer ? m_computerFramesLost : m_framesLost) +=
                event.frames;
            break;
        }
        case CaptureMessage::SideLost: {
            std::lock_guard lock(m_mutex);
            m_problems.push_back(SideLostProblem(
                event.side == CaptureSide::Computer, event.frames, CaptureFormat::kRate,
                QString::fromStdString(event.reason), event.sourceGone));
            break;
        }
        case CaptureMessage::Failed: {
            std::lock_guard lock(m_mutex);
            if (m_capturing) {
                m_problems.push_back(
                    DeviceFailedProblem(QString::fromStdString(event.reason), event.sourceGone));
                endOnItsOwn();
            }
            break;
        }
        case CaptureMessage::Open:
        case CaptureMessage::Close:
            break;
    }
}

void Recorder::onBufferDone(CaptureDevice& device, CaptureBuffer& buffer, const RecordingJob& job,
                            uint64_t serial) {
    std::lock_guard lock(m_mutex);
    if (!m_capturing || (buffer.flags & kCaptureBufferDone) == 0) {
        return;
    }
    if (buffer.bytesRecorded > 0 && m_stoppedBy == StopCause::None) {
        const uint32_t bytes = withinLimits(buffer.bytesRecorded);
        const EncoderResult written =
            bytes > 0 ? m_encoder.encode(buffer.data, bytes) : EncoderResult{};
        if (written.status == EncoderStatus::WriteFailed) {
            writeFailed(written.reason);
        }
        m_bytesWritten = m_encoder.bytesWritten();
        // Once a second: a statvfs is cheap next to the encoding.
        const double secondsLeft = SecondsOfSpaceLeft(job.path, job.bitrate);
        std::lock_guard liveLock(m_liveMutex);
        m_live.secondsLeft = secondsLeft;
        publish(true, serial);
    }
    if (m_requeueing && !m_ended) {
        buffer.bytesRecorded = 0;
        buffer.flags = 0;
        device.addBuffer(buffer);
    }
}

uint32_t Recorder::withinLimits(uint32_t bytes) {
    constexpr uint32_t kFrameBytes = CaptureFormat::kFrameBytes;
    uint64_t frames = bytes / kFrameBytes;
    StopCause cause = StopCause::None;
    {
        std::lock_guard lock(m_liveMutex);
        const auto cutAt = [&](std::optional<uint64_t> last, StopCause why) {
            if (last && *last <= m_framesEncoded + frames) {
                frames = *last > m_framesEncoded ? *last - m_framesEncoded : 0;
                cause = why;
            }
        };
        cutAt(m_cutAtFrames, StopCause::Duration);
        cutAt(m_cutAtSilence, StopCause::Silence);
        if (m_sizeLimit) {
            // The file grows at the bitrate (a constant one): the sound that still fits, less
            // what the encoder holds back until it is flushed, so that the file stays within.
            constexpr uint64_t kHeldBackFrames = 3 * 1152;
            const uint64_t bytesPerSecond = uint64_t{m_bitrate} * 1000 / 8;
            const uint64_t written =
                m_encoder.bytesWritten() + kHeldBackFrames * bytesPerSecond / CaptureFormat::kRate;
            const uint64_t room = *m_sizeLimit > written ? *m_sizeLimit - written : 0;
            cutAt(m_framesEncoded +
                      room * CaptureFormat::kRate / std::max<uint64_t>(bytesPerSecond, 1),
                  StopCause::Size);
        }
    }
    m_framesEncoded += frames;
    if (cause != StopCause::None) {
        m_stoppedBy = cause;
        endOnItsOwn();
    }
    return static_cast<uint32_t>(frames * kFrameBytes);
}

void Recorder::onFilled(const CaptureEvent& event, uint64_t serial) {
    if (event.buffer == nullptr || event.bytes == 0) {
        return;
    }
    constexpr uint32_t kFrameBytes = CaptureFormat::kFrameBytes;
    constexpr uint32_t kFragmentBytes = CaptureFormat::kRate / 50 * kFrameBytes;  // 20 ms
    std::lock_guard lock(m_liveMutex);
    if (!m_measuring) {
        return;
    }
    // The sound lies in our own buffer, which the device leaves alone until it hands it back.
    // Silence is judged per fragment, so that it is counted from the last one that held sound.
    const char* sound = event.buffer->data + event.offset;
    // The computer's side of a mix has a meter and a silence of its own.
    const bool computer = event.side == CaptureSide::Computer;
    auto& peak = computer ? m_live.computerPeak : m_live.peak;
    uint64_t& silentFrames = computer ? m_live.computerSilentFrames : m_live.silentFrames;
    for (uint32_t at = 0; at < event.bytes; at += kFragmentBytes) {
        const uint32_t bytes = std::min(kFragmentBytes, event.bytes - at);
        const SoundLevel level = LevelOf(sound + at, bytes);
        const uint64_t frames = bytes / kFrameBytes;
        if (event.timed) {
            m_live.frames += frames;
        }
        for (size_t c = 0; c < level.peak.size(); ++c) {
            peak[c] = std::max(peak[c], level.peak[c]);
            if (!computer) {
                m_live.clipped[c] = m_live.clipped[c] || level.clipped[c];
            }
        }
        if (std::max(level.peak[0], level.peak[1]) < RecordingProgress::kSilencePeak) {
            silentFrames += frames;
            if (!computer && m_silenceLimit && !m_cutAtSilence) {
                // The limit's moment, but never before it was set: no silence is dropped. A mix
                // is silent while both of its sides are.
                const uint64_t silence =
                    m_live.withComputerSound
                        ? std::min(m_live.silentFrames, m_live.computerSilentFrames)
                        : m_live.silentFrames;
                const uint64_t began = m_live.frames - std::min(silence, m_live.frames);
                const uint64_t from = std::max(began, m_silenceCountsFrom);
                if (m_live.frames - from >= *m_silenceLimit) {
                    m_cutAtSilence = from + *m_silenceLimit;
                }
            }
        } else {
            silentFrames = 0;
            m_live.soundHeard = true;
        }
    }
    // The sound that completes a buffer is published with the file's size once the buffer is
    // encoded, right after: one wake-up of the user-interface thread and one change of the
    // figures shown, not two a few milliseconds apart.
    const CaptureBuffer& buffer = *event.buffer;
    if (event.offset + event.bytes < buffer.bufferLength - buffer.bufferLength % kFrameBytes) {
        publish(false, serial);
    }
}

void Recorder::publish(bool always, uint64_t serial) {
    // More than four fifths will do: the sound comes in the server's deliveries, which a
    // monitor's sink renders in pieces of some 85 to 115 ms for the 100 ms asked for (a tenth
    // short merged one in ten or twenty with the next); 20 ms fragments go five at a time.
    if (!always && m_live.frames - m_framesPublished <= kPublishFrames * 4 / 5) {
        return;
    }
    m_framesPublished = m_live.frames;
    m_live.bytesWritten = m_bytesWritten;
    bool postNow = false;
    {
        std::lock_guard lock(m_publishMutex);
        RecordingProgress next = m_live;
        if (m_publishPending) {  // the figures not yet taken join these
            for (size_t c = 0; c < next.peak.size(); ++c) {
                next.peak[c] = std::max(next.peak[c], m_published.peak[c]);
                next.computerPeak[c] = std::max(next.computerPeak[c], m_published.computerPeak[c]);
            }
        }
        m_published = next;
        postNow = !m_publishPending;
        m_publishPending = true;
    }
    m_live.peak = {};
    m_live.computerPeak = {};
    if (postNow) {
        post([this, serial] {
            RecordingProgress progress;
            {
                std::lock_guard lock(m_publishMutex);
                progress = m_published;
                m_publishPending = false;
            }
            if (serial == m_serial && m_state != State::Idle) {
                m_progress = progress;
                emit progressed(progress);
                if (m_state == State::Starting && progress.frames > 0) {
                    enter(State::Recording);
                    emit soundArrived();
                }
            }
        });
    }
}

void Recorder::writeFailed(const QString& reason) {
    if (m_writeFailed) {
        return;
    }
    m_writeFailed = true;
    // The file is cut back to whole frames: it may hold none.
    m_problems.push_back(WriteFailedProblem(reason, m_takePath, m_encoder.bytesWritten() > 0));
    endOnItsOwn();
}

void Recorder::endOnItsOwn() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_wake.notify_all();
}

#include "moc_Recorder.cpp"
