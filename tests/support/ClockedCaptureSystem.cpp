// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClockedCaptureSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

// Simulates a capture device that records a 440 Hz tone on a clock moved by the test, in steps or
// freely at a chosen speed. Each device has a notification thread; most controls are queued to it
// as commands and return once it has run them, so callbacks come from that thread alone. Clock
// frames become sound in the queued buffers, announced piece by piece and handed back when full or
// cut short. The system opens devices, passes the test's controls to the current one, and holds
// the clock, the amplitude and the frame counts.
class ClockedCaptureDevice : public CaptureDevice {
public:
    ClockedCaptureDevice(ClockedCaptureSystem& system, const CaptureFormat& format,
                         CaptureCallback callback)
        : m_system(system), m_format(format), m_callback(std::move(callback)) {
        m_thread = std::thread([this] { run(); });
        // Waits for the callback to return, so Open has been told before the constructor ends.
        command([this] { notify(CaptureEvent::of(CaptureMessage::Open)); });
    }

    ~ClockedCaptureDevice() override {
        // First, so that the system can no longer reach this device. It also waits for any control
        // the system is passing on, since withDevice() holds the system's mutex throughout.
        m_system.forget(this);
        command([this] { notify(CaptureEvent::of(CaptureMessage::Close)); });
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Keeps the pointer, so the buffer must outlive its time in the queue. It takes only the mutex
    // and issues no command, which lets the callback requeue a buffer from the notification
    // thread.
    void addBuffer(CaptureBuffer& buffer) override {
        std::lock_guard lock(m_mutex);
        buffer.bytesRecorded = 0;
        buffer.flags = 0;
        m_queued.push_back(&buffer);
    }

    void start() override {
        command([this] { m_started = !m_failed; });
    }

    void stop() override {
        command([this] {
            m_started = false;
            handBackFilling();
        });
    }

    void reset() override {
        command([this] {
            m_started = false;
            // The count is taken once because the callback may requeue each buffer as it comes
            // back; looping until the queue is empty might then never end. Buffers with no sound
            // in them are returned too.
            size_t queued = 0;
            {
                std::lock_guard lock(m_mutex);
                queued = m_queued.size();
            }
            for (; queued > 0; --queued) {
                handBack(front());
            }
        });
    }

    void pause() override {
        command([this] {
            if (m_started) {
                m_started = false;
                m_paused = true;
                handBackFilling();
            }
        });
    }

    void resume() override {
        command([this] {
            if (m_paused && !m_failed) {
                m_paused = false;
                m_started = true;
            }
        });
    }

    bool capturing() const { return m_started; }
    bool paused() const { return m_paused; }

    void advance(uint64_t frames) {
        command([this, frames] {
            // Moved before the sound is made, so a callback that reads the clock sees the end of
            // the step. The clock moves even while the device is not started.
            m_system.m_clockFrames += frames;
            make(frames);
        });
    }

    // The clock moves on while the sound is lost, as when the client stalls.
    void drop(uint64_t frames) {
        command([this, frames] {
            m_system.m_clockFrames += frames;
            // The tone skips the lost frames too, so the sound after the gap has the phase it
            // would have had without one.
            m_phase += frames;
            m_system.m_lost += frames;
            notify(CaptureEvent::framesLost(frames));
        });
    }

    void fail(const std::string& reason, bool sourceGone) {
        command([this, reason, sourceGone] {
            if (m_failed) {
                return;
            }
            m_started = false;
            m_failed = true;
            // The sound recorded so far is delivered before the failure is told.
            handBackFilling();
            notify(CaptureEvent::failed(reason, sourceGone));
        });
    }

    // Starts counting afresh, so a change of speed owes no sound for the time before it. A speed
    // of 0 stops the free run.
    void runFreely(double speed) {
        std::lock_guard lock(m_mutex);
        m_speed = speed;
        m_freeSince = std::chrono::steady_clock::now();
        m_freeFrames = 0;
        m_changed.notify_all();
    }

private:
    // Runs `action` on the notification thread and waits for it.
    void command(std::function<void()> action) {
        std::unique_lock lock(m_mutex);
        const uint64_t ticket = ++m_issued;
        m_commands.push_back(std::move(action));
        m_changed.notify_all();
        // Commands run in the order queued, so a done count that has reached the ticket means this
        // one has finished. With ticket 5, four finished commands are not enough.
        m_finished.wait(lock, [&] { return m_done >= ticket; });
    }

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_commands.empty()) {
                std::function<void()> action = std::move(m_commands.front());
                m_commands.pop_front();
                // Actions and the callbacks they make take this mutex themselves, so it must be
                // free while they run.
                lock.unlock();
                action();
                lock.lock();
                ++m_done;
                m_finished.notify_all();
                continue;
            }
            // Looked at only once no command is left, so nothing queued is abandoned.
            if (m_quit) {
                return;
            }
            if (m_speed > 0) {
                // Free-running clock: whatever sound is due by now, 10 ms of it at a time.
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - m_freeSince)
                        .count();
                // Worked out from the whole elapsed time, so rounding does not add up. At speed 10
                // and 44100 Hz, 0.05 s makes 22050 frames due; if 20000 are already made, 2050
                // follow.
                const auto due = static_cast<uint64_t>(elapsed * m_speed * m_format.samplesPerSec);
                if (due > m_freeFrames) {
                    const uint64_t frames = due - m_freeFrames;
                    m_freeFrames = due;
                    m_system.m_clockFrames += frames;
                    lock.unlock();
                    make(frames);
                    lock.lock();
                    continue;
                }
                m_changed.wait_for(lock, std::chrono::duration<double>(0.01 / m_speed));
            } else {
                m_changed.wait(lock);
            }
        }
    }

    CaptureBuffer* front() {
        std::lock_guard lock(m_mutex);
        return m_queued.empty() ? nullptr : m_queued.front();
    }

    // Expects the front buffer. It leaves the queue before the callback runs, so the callback can
    // queue it again, and its bytes are counted first because addBuffer() sets them to zero.
    void handBack(CaptureBuffer* buffer) {
        {
            std::lock_guard lock(m_mutex);
            m_queued.pop_front();
        }
        buffer->flags |= kCaptureBufferDone;
        m_system.m_delivered += buffer->bytesRecorded / m_format.blockAlign;
        notify(CaptureEvent::data(buffer));
    }

    void handBackFilling() {
        CaptureBuffer* buffer = front();
        if (buffer != nullptr && buffer->bytesRecorded > 0) {
            handBack(buffer);
        }
    }

    // The sound of `frames` frames of the clock, into the queued buffers in order.
    void make(uint64_t frames) {
        if (!m_started) {
            return;
        }
        uint64_t lost = 0;
        while (frames > 0) {
            CaptureBuffer* buffer = front();
            if (buffer == nullptr) {
                // With no buffer queued, the rest of the step is lost and reported once after the
                // loop. A step of 44100 frames with room for 20000 and nothing requeued loses
                // 24100.
                lost += frames;
                m_phase += frames;
                break;
            }
            // A fragment at a time, as the server hands sound over.
            const uint32_t room =
                (buffer->bufferLength - buffer->bytesRecorded) / m_format.blockAlign;
            const uint32_t fragment = m_format.samplesPerSec / 50;  // 20 ms
            // The smallest of the buffer's room, the frames left and one fragment. At 44100 Hz a
            // fragment is 882 frames, so a one-second buffer takes 50.
            const auto now = static_cast<uint32_t>(std::min<uint64_t>({room, frames, fragment}));
            auto* samples = reinterpret_cast<int16_t*>(buffer->data + buffer->bytesRecorded);
            const double amplitude = m_system.m_amplitude;
            for (uint32_t i = 0; i < now; ++i, ++m_phase) {
                const double t = static_cast<double>(m_phase) / m_format.samplesPerSec;
                // Louder than full scale clips, as an overdriven input does.
                const auto value = static_cast<int16_t>(std::clamp(
                    amplitude * std::sin(2 * std::numbers::pi * 440 * t), -32768.0, 32767.0));
                for (uint16_t c = 0; c < m_format.channels; ++c) {
                    samples[i * m_format.channels + c] = value;
                }
            }
            const uint32_t offset = buffer->bytesRecorded;
            buffer->bytesRecorded += now * m_format.blockAlign;
            frames -= now;
            notify(CaptureEvent::filled(buffer, offset, now * m_format.blockAlign));
            // Full once another whole frame would not fit. With 4-byte frames, a 4410-byte buffer
            // goes back at 4408; if it stayed in front, its room would be 0 and the loop would
            // never advance.
            if (buffer->bytesRecorded + m_format.blockAlign > buffer->bufferLength) {
                handBack(buffer);
            }
        }
        if (lost > 0) {
            m_system.m_lost += lost;
            notify(CaptureEvent::framesLost(lost));
        }
    }

    void notify(const CaptureEvent& event) { m_callback(*this, event); }

    ClockedCaptureSystem& m_system;
    const CaptureFormat m_format;
    const CaptureCallback m_callback;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_finished;
    std::deque<std::function<void()>> m_commands;
    uint64_t m_issued = 0;
    uint64_t m_done = 0;
    bool m_quit = false;
    std::deque<CaptureBuffer*> m_queued;
    double m_speed = 0;
    std::chrono::steady_clock::time_point m_freeSince;
    uint64_t m_freeFrames = 0;
    // Written on the notification thread and read from others without the mutex, hence atomic.
    std::atomic<bool> m_started = false;
    std::atomic<bool> m_paused = false;
    // On the notification thread only.
    bool m_failed = false;
    // Frames of tone since the device was made, so the sine runs on unbroken across fragments and
    // buffers.
    uint64_t m_phase = 0;
    std::thread m_thread;
};

ClockedCaptureSystem::ClockedCaptureSystem(std::vector<CaptureSource> sources)
    : m_sources(std::move(sources)) {}

std::vector<CaptureSource> ClockedCaptureSystem::sources() {
    return m_sources;
}

std::unique_ptr<CaptureDevice> ClockedCaptureSystem::open(const std::string& sourceName,
                                                          const CaptureFormat& format,
                                                          CaptureCallback callback,
                                                          std::string& error) {
    std::lock_guard lock(m_mutex);
    // Noted before the checks, so a refused opening is remembered as well.
    m_lastOpened = sourceName;
    if (!m_openError.empty()) {
        error = m_openError;
        return nullptr;
    }
    // An empty name skips the search through the sources.
    if (!sourceName.empty() &&
        std::none_of(m_sources.begin(), m_sources.end(),
                     [&](const CaptureSource& source) { return source.name == sourceName; })) {
        error = "no such source";
        return nullptr;
    }
    m_delivered = 0;
    m_lost = 0;
    auto device = std::make_unique<ClockedCaptureDevice>(*this, format, std::move(callback));
    // Not an owner: the caller holds the device, and its destructor clears this pointer through
    // forget().
    m_current = device.get();
    return device;
}

std::optional<std::string> ClockedCaptureSystem::lastOpenedName() const {
    std::lock_guard lock(m_mutex);
    return m_lastOpened;
}

void ClockedCaptureSystem::setAmplitude(double amplitude) {
    m_amplitude = amplitude;
}

// The reason applies to every later opening until it is replaced; an empty one lets openings
// through again.
void ClockedCaptureSystem::failOpeningWith(std::string reason) {
    std::lock_guard lock(m_mutex);
    m_openError = std::move(reason);
}

void ClockedCaptureSystem::forget(ClockedCaptureDevice* device) {
    std::lock_guard lock(m_mutex);
    // If a newer device has been opened meanwhile, it stays the current one.
    if (m_current == device) {
        m_current = nullptr;
    }
}

template <class Action>
void ClockedCaptureSystem::withDevice(Action action) {
    // Held until the action returns, which keeps the device alive but also covers the callbacks it
    // sets off. Those callbacks must not call anything here that takes this mutex; now() takes
    // none.
    std::lock_guard lock(m_mutex);
    if (m_current != nullptr) {
        action(*m_current);
    }
}

bool ClockedCaptureSystem::capturing() const {
    std::lock_guard lock(m_mutex);
    return m_current != nullptr && m_current->capturing();
}

bool ClockedCaptureSystem::paused() const {
    std::lock_guard lock(m_mutex);
    return m_current != nullptr && m_current->paused();
}

std::chrono::nanoseconds ClockedCaptureSystem::now() const {
    const uint64_t frames = m_clockFrames;
    const uint64_t rate = CaptureFormat::kRate;
    // Whole seconds are split off so that the multiplication stays small. At 44100 Hz, 66150
    // frames give 1 s plus 22050 * 1'000'000'000 / 44100, which is 500'000'000 ns.
    return std::chrono::seconds(frames / rate) +
           std::chrono::nanoseconds((frames % rate) * 1'000'000'000 / rate);
}

bool ClockedCaptureSystem::deviceOpen() const {
    std::lock_guard lock(m_mutex);
    return m_current != nullptr;
}

// Returns once the sound is made and its callbacks have run. With no device open nothing happens,
// and the clock stands still.
void ClockedCaptureSystem::advance(uint64_t frames) {
    withDevice([frames](ClockedCaptureDevice& d) { d.advance(frames); });
}

void ClockedCaptureSystem::drop(uint64_t frames) {
    withDevice([frames](ClockedCaptureDevice& d) { d.drop(frames); });
}

void ClockedCaptureSystem::fail(const std::string& reason, bool sourceGone) {
    withDevice([&reason, sourceGone](ClockedCaptureDevice& d) { d.fail(reason, sourceGone); });
}

void ClockedCaptureSystem::runFreely(double speed) {
    withDevice([speed](ClockedCaptureDevice& d) { d.runFreely(speed); });
}
