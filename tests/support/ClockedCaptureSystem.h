// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CaptureDevice.h"

class ClockedCaptureDevice;

// A capture system whose devices make sound only as fast as their clock runs: the test moves
// the clock by hand (advance), or lets it run on its own at a chosen speed (runFreely). Each
// device has a notification thread of its own and keeps the layer's promises: buffers filled
// and handed back in the order queued, sound with no queued buffer lost and reported, stop()
// and reset() returning after what they hand back went through the callback, no callback after
// close. Sound lands in 20 ms fragments, each told (Filled) as it lands. The sound is a 440 Hz
// tone, in phase from one buffer to the next.
class ClockedCaptureSystem : public CaptureSystem {
public:
    explicit ClockedCaptureSystem(std::vector<CaptureSource> sources = {
                                      {"stand-in", "Stand-in input"}});

    std::vector<CaptureSource> sources() override;
    // Any of its sources by name, or the default (empty); another name fails to open.
    std::unique_ptr<CaptureDevice> open(const std::string& sourceName, const CaptureFormat& format,
                                        CaptureCallback callback, std::string& error) override;

    // Its own clock, which moves only as the test moves the devices' clocks (advance, drop,
    // runFreely), paused or not; it starts at zero.
    std::chrono::nanoseconds now() const override;

    // Test side. The tone's amplitude from now on, 12000 at first: 0 is digital silence, more
    // than 32767 clips at full scale.
    void setAmplitude(double amplitude);
    // Opening fails with this reason while it is not empty.
    void failOpeningWith(std::string reason);
    // The name the last open asked for (empty: the default); none before the first.
    std::optional<std::string> lastOpenedName() const;
    // A device is open and started.
    bool capturing() const;
    // The open device is paused.
    bool paused() const;
    // A device is open, started or not.
    bool deviceOpen() const;
    // Moves the clock of the open device by `frames` and returns once the sound made meanwhile
    // went through the callback; without an open device nothing happens. A paused device makes
    // no sound meanwhile, and loses none.
    void advance(uint64_t frames);
    // Moves the clock of the open device by `frames` whose sound is lost and reported.
    void drop(uint64_t frames);
    // The open device's stream ends with `reason`, as when its source goes away (`sourceGone`)
    // or the server does.
    void fail(const std::string& reason, bool sourceGone = false);
    // The open device's clock runs on its own at `speed` times real time until it closes.
    void runFreely(double speed);
    // Frames the open (or last) device handed back in buffers, and frames it lost.
    uint64_t framesDelivered() const { return m_delivered; }
    uint64_t framesLost() const { return m_lost; }

private:
    friend class ClockedCaptureDevice;
    void forget(ClockedCaptureDevice* device);
    template <class Action>
    void withDevice(Action action);

    const std::vector<CaptureSource> m_sources;
    mutable std::mutex m_mutex;
    std::string m_openError;
    ClockedCaptureDevice* m_current = nullptr;
    std::optional<std::string> m_lastOpened;
    std::atomic<uint64_t> m_delivered = 0;
    std::atomic<uint64_t> m_lost = 0;
    std::atomic<uint64_t> m_clockFrames = 0;
    std::atomic<double> m_amplitude = 12000;
};
