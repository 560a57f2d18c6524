#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// Finds sound that never reached us. The server drops a record stream's sound silently when
// the client stalls past the stream's buffer, or when the source is suspended, so the frames
// that arrive are compared with a monotonic clock. A stall shows as a late arrival followed by
// a burst of backlog, which may come in several rushes; a shortfall is reported only once the
// stream has kept the clock's pace for a while, so backlog still on its way is not counted.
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

    // Where a shortfall was first seen, to judge the pace of what arrived since.
    struct Watch {
        Duration since;
        int64_t counted;
    };

    uint32_t m_rate;
    int64_t m_threshold;
    Duration m_settle;
    bool m_running = false;
    Duration m_start{};
    Duration m_last{};
    int64_t m_counted = 0;  // frames since the baseline, gaps and absorbed drift included
    std::optional<Watch> m_watch;
};
