// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureGapDetector.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {
// A shortfall below this is arrival jitter, not lost sound.
constexpr auto kShortestGap = 100ms;
// Between two readings a gap that grew by less than this has ended.
constexpr auto kSteadiness = 40ms;
// A source clock slower than ours by up to this much (parts per million) is drift, not a gap.
constexpr int64_t kDriftPerMillion = 1000;
}  // namespace

CaptureGapDetector::CaptureGapDetector(uint32_t framesPerSecond, uint32_t fragmentFrames)
    : m_rate(std::max<uint32_t>(framesPerSecond, 1)) {
    setFragmentFrames(fragmentFrames);
}

void CaptureGapDetector::setFragmentFrames(uint32_t fragmentFrames) {
    m_threshold = std::max<int64_t>(framesIn(kShortestGap), int64_t{4} * fragmentFrames);
    m_steadiness = std::max<int64_t>(framesIn(kSteadiness), int64_t{2} * fragmentFrames);
}

void CaptureGapDetector::restart() {
    m_running = false;
}

int64_t CaptureGapDetector::framesIn(Duration duration) const {
    // In whole seconds and the rest, so that days of sound do not overflow.
    const int64_t perSecond = Duration(1s).count();
    const int64_t rate = m_rate;
    return duration.count() / perSecond * rate + duration.count() % perSecond * rate / perSecond;
}

uint64_t CaptureGapDetector::reading(Duration at, uint64_t accounted) {
    const auto taken = static_cast<int64_t>(accounted);
    if (!m_running) {
        // The clock starts with the first sound: a source may take a while to begin.
        if (taken > 0) {
            m_running = true;
            m_start = at;
            m_last = at;
            m_startFrames = taken;
            m_adjustment = 0;
            m_shortfall = 0;
        }
        return 0;
    }
    if (at <= m_last) {
        return 0;  // an answer that overtook a later one
    }
    const Duration interval = at - m_last;
    m_last = at;
    const int64_t expected = m_startFrames + framesIn(at - m_start);
    const int64_t shortfall = expected - taken - m_adjustment;
    if (shortfall < m_threshold) {
        m_shortfall = 0;
        if (shortfall <= 0) {
            m_adjustment += shortfall;  // early, or a source clock faster than ours
        } else {
            // Rounded up: at least a frame per reading, or close ones would absorb nothing.
            m_adjustment +=
                std::min(shortfall, (framesIn(interval) * kDriftPerMillion + 999'999) / 1'000'000);
        }
        return 0;
    }
    const bool ended = m_shortfall > 0 && shortfall - m_shortfall < m_steadiness;
    m_shortfall = shortfall;
    return ended ? finish() : 0;
}

uint64_t CaptureGapDetector::finish() {
    const int64_t lost = m_shortfall;
    m_adjustment += lost;
    m_shortfall = 0;
    return static_cast<uint64_t>(lost);
}
