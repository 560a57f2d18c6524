// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

// Finds sound that never reached us. The server drops a record stream's sound silently when
// the stream's buffer overflows (this process frozen for longer than the buffer lasts), and a
// suspended source makes none, so the sound a stream has taken in is compared with a monotonic
// clock. A reading counts what was delivered and what the server still holds for us, so a
// backlog on its way is never taken for a gap. A shortfall is reported once it has stopped
// growing (the stream keeps the clock's pace again), or at the end of the capture.
class CaptureGapDetector {
public:
    using Duration = std::chrono::nanoseconds;

    // fragmentFrames: the size of the server's usual delivery.
    CaptureGapDetector(uint32_t framesPerSecond, uint32_t fragmentFrames);

    // The server's deliveries changed size: what counts as jitter follows them.
    void setFragmentFrames(uint32_t fragmentFrames);
    // The next reading sets a new baseline (capture started again).
    void restart();
    // At `at` (a monotonic clock) the stream had taken in `accounted` frames since it started:
    // delivered, held by the server, or reported lost. Returns the frames found missing.
    uint64_t reading(Duration at, uint64_t accounted);
    // The capture ends with everything the server held taken in: a shortfall at the last
    // reading is lost, grown to its end or not. Returns the frames not yet reported.
    uint64_t finish();

private:
    int64_t framesIn(Duration duration) const;

    uint32_t m_rate;
    int64_t m_threshold = 0;  // below it, a shortfall is arrival jitter or clock drift
    int64_t m_steadiness = 0;
    bool m_running = false;
    Duration m_start{};
    Duration m_last{};
    int64_t m_startFrames = 0;
    int64_t m_adjustment = 0;  // reported gaps and absorbed drift
    int64_t m_shortfall = 0;   // at the last reading, when it was a gap not yet reported
};
