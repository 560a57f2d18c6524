// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneAnalysis.h"

#include "ToneFrequency.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Splits stereo sound at the first left sample louder than 1000 and hands the frames from there to
// the end to ToneFrequency and FindTone; the peak instead takes in both channels from the very
// start.
constexpr int kLoud = 1000;  // well above silence, well below the feed's tone
}

ToneAnalysis ToneAnalysis::of(const std::vector<int16_t>& samples, uint32_t framesPerSecond,
                              double toneFrequency) {
    ToneAnalysis analysis;
    for (const int16_t sample : samples) {
        analysis.peak = std::max(analysis.peak, std::abs(static_cast<int>(sample)));
    }
    const size_t frames = samples.size() / 2;
    const auto left = [&](size_t frame) { return static_cast<int>(samples[2 * frame]); };
    size_t first = 0;
    while (first < frames && std::abs(left(first)) <= kLoud) {
        ++first;
    }
    // With no loud sample, first equals frames: loudFrom is then the whole length, loudSeconds 0
    // and the range judged below empty.
    analysis.loudFrom = static_cast<double>(first) / framesPerSecond;
    analysis.loudSeconds = static_cast<double>(frames - first) / framesPerSecond;
    analysis.frequency = ToneFrequency(samples.data(), 2, first, frames, framesPerSecond);
    analysis.presence = FindTone(samples.data(), 2, first, frames, framesPerSecond, toneFrequency);
    return analysis;
}
