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

// A stretch of a simulated record stream, on a clock the test controls.
struct Stretch {
    enum Kind { Flow, Silence, Burst } kind;
    Duration length;              // Flow: wall time; Silence: nothing arrives for this long
    int64_t partsPerMillion = 0;  // Flow: the source clock against ours
    int64_t frames = 0;           // Burst: backlog that arrives at once after a stall
    Duration piece = 20ms;        // Flow: sound per delivery, which may be less than a fragment
};

struct Case {
    std::string name;
    std::vector<Stretch> stretches;
    double lostSeconds;
};

// Plays the stretches through a detector; returns the seconds it reported lost.
double lostIn(const std::vector<Stretch>& stretches) {
    CaptureGapDetector detector(kRate, kFragment);
    Duration now = 1000s;
    uint64_t lost = detector.arrived(now, kFragment);
    int tick = 0;
    for (const Stretch& stretch : stretches) {
        switch (stretch.kind) {
            case Stretch::Flow: {
                // Deliveries at the source's pace, with scheduling jitter.
                const auto frames = static_cast<uint64_t>(kRate * stretch.piece / 1s);
                const Duration period =
                    stretch.piece * (1'000'000 + stretch.partsPerMillion) / 1'000'000;
                for (Duration spent{}; spent < stretch.length; spent += period) {
                    const Duration jitter = (++tick % 3 == 0) ? period / 3 : 0ms;
                    lost += detector.arrived(now + period + jitter, frames);
                    now += period;
                }
                break;
            }
            case Stretch::Silence:
                now += stretch.length;
                break;
            case Stretch::Burst: {
                // Backlog in rushes of 5 ms pieces, as the server sends it: close together,
                // with a short pause after each fifty. Sound made meanwhile joins the backlog.
                const Duration began = now;
                constexpr int64_t kPiece = kRate / 200;
                for (int64_t sent = 0, piece = 1;
                     sent < stretch.frames + kRate * (now - began) / 1s; sent += kPiece, ++piece) {
                    now += piece % 50 == 0 ? 6ms : 100us;
                    lost += detector.arrived(now, kPiece);
                }
                break;
            }
        }
    }
    return static_cast<double>(lost) / kRate;
}

Stretch flow(Duration length, int64_t ppm = 0) {
    return {Stretch::Flow, length, ppm};
}
Stretch flowInPieces(Duration length, Duration piece) {
    return {Stretch::Flow, length, 0, 0, piece};
}
Stretch silence(Duration length) {
    return {Stretch::Silence, length};
}
Stretch burst(Duration sound) {
    return {Stretch::Burst, {}, 0, kRate * sound / 1s};
}

}  // namespace

TEST(CaptureGapDetector, ReportsWhatNeverArrived) {
    const std::vector<Case> cases = {
        {"steady hour", {flow(3600s)}, 0.0},
        {"source slower than our clock", {flow(3600s, 500)}, 0.0},
        {"source faster than our clock", {flow(3600s, -500)}, 0.0},
        {"stall longer than the server keeps", {flow(5s), silence(3s), burst(2s), flow(5s)}, 1.0},
        {"stall the server rides out", {flow(5s), silence(1500ms), burst(1500ms), flow(5s)}, 0.0},
        {"suspended source", {flow(2s), silence(5s), flow(3s)}, 5.0},
        {"two stalls",
         {flow(2s), silence(3s), burst(2s), flow(2s), silence(4s), burst(2s), flow(2s)},
         3.0},
        {"stall, delivered in pieces below a fragment",
         {flowInPieces(5s, 5ms), silence(3s), burst(2s), flowInPieces(5s, 5ms)},
         1.0},
        {"jitter below a gap", {flow(2s), silence(60ms), burst(60ms), flow(2s)}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(lostIn(c.stretches), c.lostSeconds, 0.05);
    }
}

TEST(CaptureGapDetector, RestartSetsANewBaseline) {
    CaptureGapDetector detector(kRate, kFragment);
    Duration now = 10s;
    for (int i = 0; i < 100; ++i, now += 20ms) {
        EXPECT_EQ(detector.arrived(now, kFragment), 0u);
    }
    detector.restart();  // stopped for a minute, then started again
    now += 60s;
    for (int i = 0; i < 100; ++i, now += 20ms) {
        EXPECT_EQ(detector.arrived(now, kFragment), 0u);
    }
}
