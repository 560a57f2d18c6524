// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CaptureGapDetector.h"

using namespace std::chrono_literals;
using Duration = CaptureGapDetector::Duration;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFragment = 882;  // 20 ms, as the server grants it
constexpr auto kReadingInterval = 200ms;
constexpr int64_t kServerHolds = 4 * 1024 * 1024 / 4;  // frames, the largest buffer granted

// A stretch of a simulated record stream, read on a clock the test controls.
struct Stretch {
    enum Kind { Flow, Suspended, Frozen } kind;
    Duration length;
    int64_t partsPerMillion = 0;  // Flow: the source clock against ours
};

struct Case {
    std::string name;
    std::vector<Stretch> stretches;
    double lostSeconds;
};

// Plays the stretches through a detector, then ends the capture; returns the seconds lost.
double lostIn(const std::vector<Stretch>& stretches) {
    CaptureGapDetector detector(kRate, kFragment);
    Duration now = 1000s;
    double made = kFragment;  // by the source: delivered or held for us
    uint64_t lost = detector.reading(now, kFragment);
    int tick = 0;
    const auto read = [&] {
        // The server hands sound over in fragments, now and then one late.
        auto taken = static_cast<int64_t>(made) / kFragment * kFragment;
        if (++tick % 3 == 0) {
            taken -= kFragment;
        }
        lost += detector.reading(now, static_cast<uint64_t>(taken));
    };
    for (const Stretch& stretch : stretches) {
        for (Duration spent{}; spent < stretch.length; spent += kReadingInterval) {
            const Duration step = std::min<Duration>(kReadingInterval, stretch.length - spent);
            const double frames = static_cast<double>(kRate) * step.count() / Duration(1s).count();
            now += step;
            switch (stretch.kind) {
                case Stretch::Flow:
                    made += frames * (1'000'000 - stretch.partsPerMillion) / 1'000'000;
                    read();
                    break;
                case Stretch::Suspended:
                    read();
                    break;
                case Stretch::Frozen:  // no readings; the server keeps what it can
                    made += frames;
                    break;
            }
        }
        if (stretch.kind == Stretch::Frozen) {
            const double overflow =
                static_cast<double>(kRate) * stretch.length.count() / Duration(1s).count() -
                kServerHolds;
            made -= std::max(overflow, 0.0);
        }
    }
    lost += detector.finish();
    return static_cast<double>(lost) / kRate;
}

Stretch flow(Duration length, int64_t ppm = 0) {
    return {Stretch::Flow, length, ppm};
}
Stretch suspended(Duration length) {
    return {Stretch::Suspended, length};
}
Stretch frozen(Duration length) {
    return {Stretch::Frozen, length};
}

}  // namespace

TEST(CaptureGapDetector, ReportsWhatNeverCame) {
    const std::vector<Case> cases = {
        {"steady hour", {flow(3600s)}, 0.0},
        {"source slower than our clock", {flow(3600s, 500)}, 0.0},
        {"source faster than our clock", {flow(3600s, -500)}, 0.0},
        {"freeze the server rides out", {flow(5s), frozen(10s), flow(5s)}, 0.0},
        {"freeze the server rides out, then the end", {flow(5s), frozen(10s)}, 0.0},
        {"freeze longer than the server holds", {flow(5s), frozen(30s), flow(5s)}, 30 - 23.78},
        {"suspended source", {flow(2s), suspended(5s), flow(3s)}, 5.0},
        {"suspended at the end", {flow(2s), suspended(3s)}, 3.0},
        {"resumed just before the end", {flow(2s), suspended(3s), flow(200ms)}, 3.0},
        {"two gaps", {flow(2s), suspended(3s), flow(2s), frozen(25s), flow(2s)}, 3 + 25 - 23.78},
        {"jitter below a gap", {flow(2s), suspended(60ms), flow(2s)}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(lostIn(c.stretches), c.lostSeconds, 0.05);
    }
}

TEST(CaptureGapDetector, RestartSetsANewBaselineAndTheFirstSoundStartsTheClock) {
    CaptureGapDetector detector(kRate, kFragment);
    Duration now = 10s;
    EXPECT_EQ(detector.reading(now, 0), 0u);  // a source that takes a while to begin
    now += 2s;
    uint64_t taken = 0;
    for (int i = 0; i < 100; ++i, now += 20ms, taken += kFragment) {
        EXPECT_EQ(detector.reading(now, taken), 0u);
    }
    detector.restart();  // stopped for a minute, then started again
    now += 60s;
    taken = 0;
    for (int i = 0; i < 100; ++i, now += 20ms, taken += kFragment) {
        EXPECT_EQ(detector.reading(now, taken), 0u);
    }
    EXPECT_EQ(detector.finish(), 0u);
}
