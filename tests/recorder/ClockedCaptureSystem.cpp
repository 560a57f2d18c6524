/*
 * Simulates sound capture with a clock that a test moves by hand or lets run at a chosen speed.
 * Each open device has a notification thread; starting, stopping, resetting, advancing, dropping
 * and failing are queued to it while the caller waits, so their effects are complete when the call
 * returns. That thread writes a 440 Hz tone into the queued buffers and reports filled buffers,
 * losses and failure through the callback. The system forwards the test's calls to the device
 * opened last, under a lock of its own, and adds up delivered and lost frames.
 */
#include "ClockedCaptureSystem.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

// mutex_ is never held while the callback runs, so the callback may queue buffers with addBuffer.
// It must not call start, stop or reset, nor destroy the device: these wait for the very thread
// the callback is on.
class ClockedCaptureDevice : public CaptureDevice {
public:
    ClockedCaptureDevice(ClockedCaptureSystem& system, const CaptureFormat& format,
                         CaptureCallback callback, uintptr_t instance)
        : system_(system), format_(format), callback_(callback), instance_(instance) {
        thread_ = std::thread([this] { run(); });
        command([this] { notify(CaptureMessage::Open, 0); });
    }

    ~ClockedCaptureDevice() override {
        // Comes first because forget takes the system's lock: it waits out a call being forwarded,
        // and afterwards no new one can reach this device.
        system_.forget(this);
        command([this] { notify(CaptureMessage::Close, 0); });
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Only the pointer is queued, so the buffer must stay alive until it is handed back.
    void addBuffer(CaptureBuffer& buffer) override {
        std::lock_guard lock(mutex_);
        buffer.bytesRecorded = 0;
        buffer.flags = 0;
        queued_.push_back(&buffer);
    }

    void start() override {
        command([this] { started_ = !failed_; });
    }

    void stop() override {
        command([this] {
            started_ = false;
            handBackFilling();
        });
    }

    void reset() override {
        command([this] {
            started_ = false;
            // Counted beforehand, so buffers that the callback queues again during the reset stay
            // queued instead of keeping the loop going forever. Unlike stop, this hands back empty
            // buffers too.
            size_t queued = 0;
            {
                std::lock_guard lock(mutex_);
                queued = queued_.size();
            }
            for (; queued > 0; --queued) {
                handBack(front());
            }
        });
    }

    bool capturing() const { return started_; }

    void advance(uint64_t frames) {
        command([this, frames] { make(frames); });
    }

    // The clock moves on while the sound is lost, as when the client stalls.
    void drop(uint64_t frames) {
        command([this, frames] {
            // Moving the phase leaves a gap in the tone, which resumes where it would have been
            // without the loss.
            phase_ += frames;
            system_.lost_ += frames;
            notify(CaptureMessage::FramesLost, frames);
        });
    }

    void fail(const std::string& reason) {
        command([this, reason] {
            if (failed_) {
                return;
            }
            started_ = false;
            failed_ = true;
            handBackFilling();
            // The text belongs to this action's copy of the reason, so the pointer is valid only
            // during the callback.
            notify(CaptureMessage::Failed, reinterpret_cast<uintptr_t>(reason.c_str()));
        });
    }

    void runFreely(double speed) {
        std::lock_guard lock(mutex_);
        speed_ = speed;
        freeSince_ = std::chrono::steady_clock::now();
        freeFrames_ = 0;
        changed_.notify_all();
    }

private:
    // Runs `action` on the notification thread and waits for it.
    void command(std::function<void()> action) {
        std::unique_lock lock(mutex_);
        const uint64_t ticket = ++issued_;
        commands_.push_back(std::move(action));
        changed_.notify_all();
        // Actions run in the order they were queued, so done_ reaching this ticket means this
        // action has finished, even if several threads are waiting.
        finished_.wait(lock, [&] { return done_ >= ticket; });
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Commands go before quitting and before the free-running clock, so a waiting caller
            // is not left behind.
            if (!commands_.empty()) {
                std::function<void()> action = std::move(commands_.front());
                commands_.pop_front();
                lock.unlock();
                action();
                lock.lock();
                ++done_;
                finished_.notify_all();
                continue;
            }
            if (quit_) {
                return;
            }
            if (speed_ > 0) {
                // Free-running clock: whatever sound is due by now, 10 ms of it at a time.
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - freeSince_)
                        .count();
                // Counted from the start rather than from the last round, so rounding does not add
                // up. At speed 2 and 44100 frames per second, 0.5 s gives 44100 frames due; if
                // 43000 were already made, 1100 follow.
                const auto due = static_cast<uint64_t>(elapsed * speed_ * format_.samplesPerSec);
                if (due > freeFrames_) {
                    const uint64_t frames = due - freeFrames_;
                    freeFrames_ = due;
                    lock.unlock();
                    make(frames);
                    lock.lock();
                    continue;
                }
                // At speed 2 this waits 5 ms, which is 10 ms of sound; a command or a new speed
                // wakes it sooner.
                changed_.wait_for(lock, std::chrono::duration<double>(0.01 / speed_));
            } else {
                changed_.wait(lock);
            }
        }
    }

    CaptureBuffer* front() {
        std::lock_guard lock(mutex_);
        return queued_.empty() ? nullptr : queued_.front();
    }

    void handBack(CaptureBuffer* buffer) {
        {
            std::lock_guard lock(mutex_);
            queued_.pop_front();
        }
        buffer->flags |= kCaptureBufferDone;
        // Counted before the callback, so the total already includes this buffer when the listener
        // hears of it.
        system_.delivered_ += buffer->bytesRecorded / format_.blockAlign;
        notify(CaptureMessage::Data, reinterpret_cast<uintptr_t>(buffer));
    }

    void handBackFilling() {
        CaptureBuffer* buffer = front();
        if (buffer != nullptr && buffer->bytesRecorded > 0) {
            handBack(buffer);
        }
    }

    // The sound of `frames` frames of the clock, into the queued buffers in order.
    void make(uint64_t frames) {
        // While stopped, the clock's frames are discarded without counting as lost, and the tone's
        // phase stands still.
        if (!started_) {
            return;
        }
        uint64_t lost = 0;
        while (frames > 0) {
            CaptureBuffer* buffer = front();
            if (buffer == nullptr) {
                lost += frames;
                phase_ += frames;
                break;
            }
            const uint32_t room =
                (buffer->bufferLength - buffer->bytesRecorded) / format_.blockAlign;
            // With buffers of 100 frames, 250 frames fill and hand back two and leave 50 in a
            // third, which waits for more sound or for a stop.
            const auto now = static_cast<uint32_t>(std::min<uint64_t>(room, frames));
            auto* samples = reinterpret_cast<int16_t*>(buffer->data + buffer->bytesRecorded);
            for (uint32_t i = 0; i < now; ++i, ++phase_) {
                const double t = static_cast<double>(phase_) / format_.samplesPerSec;
                const auto value =
                    static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * t));
                for (uint16_t c = 0; c < format_.channels; ++c) {
                    samples[i * format_.channels + c] = value;
                }
            }
            buffer->bytesRecorded += now * format_.blockAlign;
            frames -= now;
            // Full means that not one more whole frame fits: with 4-byte frames, a buffer of 4410
            // bytes goes back at 4408.
            if (buffer->bytesRecorded + format_.blockAlign > buffer->bufferLength) {
                handBack(buffer);
            }
        }
        if (lost > 0) {
            system_.lost_ += lost;
            notify(CaptureMessage::FramesLost, lost);
        }
    }

    void notify(CaptureMessage message, uintptr_t param1) {
        callback_(this, message, instance_, param1, 0);
    }

    ClockedCaptureSystem& system_;
    const CaptureFormat format_;
    const CaptureCallback callback_;
    const uintptr_t instance_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> commands_;
    uint64_t issued_ = 0;
    uint64_t done_ = 0;
    bool quit_ = false;
    std::deque<CaptureBuffer*> queued_;
    double speed_ = 0;
    std::chrono::steady_clock::time_point freeSince_;
    uint64_t freeFrames_ = 0;
    // Atomic because capturing() reads it from other threads without taking mutex_.
    std::atomic<bool> started_ = false;
    // On the notification thread only.
    bool failed_ = false;
    uint64_t phase_ = 0;
    std::thread thread_;
};

ClockedCaptureSystem::ClockedCaptureSystem(std::vector<std::string> names)
    : names_(std::move(names)) {}

std::vector<std::string> ClockedCaptureSystem::deviceNames() {
    return names_;
}

std::unique_ptr<CaptureDevice> ClockedCaptureSystem::open(int deviceNumber,
                                                          const CaptureFormat& format,
                                                          CaptureCallback callback,
                                                          uintptr_t instance, std::string& error) {
    // Held while the device reports Open, so the callback must not call back into the system's
    // locking methods.
    std::lock_guard lock(mutex_);
    lastOpened_ = deviceNumber;
    if (!openError_.empty()) {
        error = openError_;
        return nullptr;
    }
    // With two names, -1, 0 and 1 are accepted.
    if (deviceNumber < -1 || deviceNumber >= static_cast<int>(names_.size())) {
        error = "no such device";
        return nullptr;
    }
    delivered_ = 0;
    lost_ = 0;
    auto device = std::make_unique<ClockedCaptureDevice>(*this, format, callback, instance);
    current_ = device.get();
    return device;
}

void ClockedCaptureSystem::failOpeningWith(std::string reason) {
    std::lock_guard lock(mutex_);
    openError_ = std::move(reason);
}

void ClockedCaptureSystem::forget(ClockedCaptureDevice* device) {
    std::lock_guard lock(mutex_);
    // Closing an older device must not detach a newer one that has since taken its place.
    if (current_ == device) {
        current_ = nullptr;
    }
}

template <class Action>
void ClockedCaptureSystem::withDevice(Action action) {
    // The lock keeps the device from being destroyed during the action; without an open device the
    // call does nothing.
    std::lock_guard lock(mutex_);
    if (current_ != nullptr) {
        action(*current_);
    }
}

bool ClockedCaptureSystem::capturing() const {
    std::lock_guard lock(mutex_);
    return current_ != nullptr && current_->capturing();
}

void ClockedCaptureSystem::advance(uint64_t frames) {
    withDevice([frames](ClockedCaptureDevice& d) { d.advance(frames); });
}

void ClockedCaptureSystem::drop(uint64_t frames) {
    withDevice([frames](ClockedCaptureDevice& d) { d.drop(frames); });
}

void ClockedCaptureSystem::fail(const std::string& reason) {
    withDevice([&reason](ClockedCaptureDevice& d) { d.fail(reason); });
}

void ClockedCaptureSystem::runFreely(double speed) {
    withDevice([speed](ClockedCaptureDevice& d) { d.runFreely(speed); });
}
