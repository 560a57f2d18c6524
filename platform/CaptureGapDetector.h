#pragma once

#include <chrono>
#include <cstdint>

// Finds sound that never reached us. The server drops a record stream's sound silently when
// the client stalls past the stream's buffer, or when the source is suspended, so the frames
// that arrive are compared with a monotonic clock. A stall shows as a late arrival followed by
// a burst of backlog; the shortfall is reported only once the stream flows at its normal pace
// again, so the backlog is not counted as lost.
class CaptureGapDetector {
public:
    using Duration = std::chrono::nanoseconds;

    // fragmentFrames: the size of the server's usual delivery.
    CaptureGapDetector(uint32_t framesPerSecond, uint32_t fragmentFrames);

    // The next arrival sets a new baseline (capture started again).
    void restart();
    // `frames` arrived at `now` (a monotonic clock); returns the frames found missing.
    uint64_t arrived(Duration now, uint64_t frames);

private:
    int64_t framesIn(Duration duration) const;

    uint32_t m_rate;
    int64_t m_threshold;
    Duration m_longestSteadyInterval;
    bool m_running = false;
    Duration m_start{};
    Duration m_last{};
    int64_t m_counted = 0;  // frames since the baseline, gaps and absorbed drift included
};
