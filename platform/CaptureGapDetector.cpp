#include "CaptureGapDetector.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {
// A shortfall below this is arrival jitter, not lost sound.
constexpr auto kShortestGap = 100ms;
// How long the stream must keep the clock's pace before a shortfall counts as lost.
constexpr auto kShortestSettle = 250ms;
// Faster than this, backlog is still arriving.
constexpr int64_t kCatchingUpPercent = 125;
// A source clock slower than ours by up to this much (parts per million) is drift, not a gap.
constexpr int64_t kDriftPerMillion = 1000;
}  // namespace

CaptureGapDetector::CaptureGapDetector(uint32_t framesPerSecond, uint32_t fragmentFrames)
    : m_rate(std::max<uint32_t>(framesPerSecond, 1)),
      m_threshold(std::max<int64_t>(framesIn(kShortestGap), int64_t{4} * fragmentFrames)),
      m_settle(std::max<Duration>(Duration(8s) * fragmentFrames / m_rate, kShortestSettle)) {}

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
        m_watch.reset();
        return 0;
    }
    const Duration interval = now - m_last;
    m_last = now;
    m_counted += static_cast<int64_t>(frames);
    const int64_t expected = framesIn(now - m_start);
    const int64_t shortfall = expected - m_counted;
    if (shortfall < m_threshold) {
        m_watch.reset();
        if (shortfall <= 0) {
            m_counted = expected;  // early arrival, or a source clock faster than ours
        } else {
            // Rounded up: at least a frame per delivery, or short ones would absorb nothing.
            m_counted +=
                std::min(shortfall, (framesIn(interval) * kDriftPerMillion + 999'999) / 1'000'000);
        }
        return 0;
    }
    if (!m_watch) {
        m_watch = Watch{now, m_counted};
        return 0;
    }
    const Duration watched = now - m_watch->since;
    if (watched < m_settle) {
        return 0;
    }
    const bool catchingUp =
        (m_counted - m_watch->counted) * 100 > framesIn(watched) * kCatchingUpPercent;
    if (catchingUp) {
        m_watch = Watch{now, m_counted};
        return 0;
    }
    m_watch.reset();
    m_counted = expected;
    return static_cast<uint64_t>(shortfall);
}
