#include "CaptureGapDetector.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {
// A shortfall below this is arrival jitter, not lost sound.
constexpr auto kShortestGap = 100ms;
// A source clock slower than ours by up to this much (in parts per million) is no gap.
constexpr int64_t kDriftPerMillion = 1000;
}  // namespace

CaptureGapDetector::CaptureGapDetector(uint32_t framesPerSecond, uint32_t fragmentFrames)
    : m_rate(framesPerSecond),
      m_fragmentFrames(std::max<int64_t>(fragmentFrames, 1)),
      m_threshold(std::max(framesIn(kShortestGap), 4 * m_fragmentFrames)),
      m_fragmentPeriod(Duration(1s) * m_fragmentFrames / std::max<uint32_t>(framesPerSecond, 1)),
      m_longestSteadyInterval(std::max<Duration>(4 * m_fragmentPeriod, 200ms)) {}

void CaptureGapDetector::restart() { m_running = false; }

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
    // Steady: a delivery at the normal pace, neither the late one after a stall nor part of the
    // burst that follows it.
    const bool steady = interval >= m_fragmentPeriod / 2 && interval <= m_longestSteadyInterval &&
                        static_cast<int64_t>(frames) <= framesIn(interval) + m_fragmentFrames;
    if (!steady) {
        return 0;
    }
    if (shortfall >= m_threshold) {
        m_counted = expected;
        return static_cast<uint64_t>(shortfall);
    }
    m_counted += std::min(shortfall, framesIn(interval) * kDriftPerMillion / 1'000'000);
    return 0;
}
