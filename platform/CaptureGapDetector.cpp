#include "CaptureGapDetector.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {
// A shortfall below this is arrival jitter, not lost sound.
constexpr auto kShortestGap = 100ms;
// A source clock slower than ours by up to this much (parts per million) is drift, not a gap.
constexpr int64_t kDriftPerMillion = 1000;
}  // namespace

CaptureGapDetector::CaptureGapDetector(uint32_t framesPerSecond, uint32_t fragmentFrames)
    : m_rate(std::max<uint32_t>(framesPerSecond, 1)),
      m_threshold(std::max<int64_t>(framesIn(kShortestGap), int64_t{4} * fragmentFrames)),
      m_longestSteadyInterval(std::max<Duration>(Duration(4s) * fragmentFrames / m_rate, 200ms)) {}

void CaptureGapDetector::restart() {
    m_running = false;
}

int64_t CaptureGapDetector::framesIn(Duration duration) const {
    // In whole seconds and the rest, so that days of sound do not overflow.
    const int64_t perSecond = Duration(1s).count();
    const int64_t rate = m_rate;
    return duration.count() / perSecond * rate + duration.count() % perSecond * rate / perSecond;
}

uint64_t CaptureGapDetector::arrived(Duration now, uint64_t frames) {
    if (!m_running) {
        // The first delivery holds sound from before its arrival: it starts the count.
        m_running = true;
        m_start = now;
        m_last = now;
        m_counted = 0;
        return 0;
    }
    const Duration interval = now - m_last;
    m_last = now;
    m_counted += static_cast<int64_t>(frames);
    const int64_t expected = framesIn(now - m_start);
    const int64_t shortfall = expected - m_counted;
    if (shortfall <= 0) {
        m_counted = expected;  // early arrival, or a source clock faster than ours
        return 0;
    }
    // Steady: a delivery at about the pace of the clock, neither the late one after a stall
    // nor part of the burst of backlog that follows it. Servers deliver in pieces smaller than
    // the fragment too, so the pace is judged by the piece itself.
    const bool steady = interval <= m_longestSteadyInterval &&
                        static_cast<int64_t>(frames) <= 2 * framesIn(interval);
    if (!steady) {
        return 0;
    }
    if (shortfall >= m_threshold) {
        m_counted = expected;
        return static_cast<uint64_t>(shortfall);
    }
    // Rounded up: at least a frame per delivery, or short deliveries would absorb nothing.
    m_counted += std::min(shortfall, (framesIn(interval) * kDriftPerMillion + 999'999) / 1'000'000);
    return 0;
}
