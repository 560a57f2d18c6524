// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The frequency of a steady tone in one channel of interleaved 16-bit samples, frames
// [first, last). Measured from the spacing of rising zero crossings (placed between samples by
// interpolation), with the median spacing as the yardstick: a spacing that straddles a dropout
// of the test's feed (a loaded machine lets the tone player underrun, and the sink then plays
// silence) is left out instead of stretching the period.
inline double ToneFrequency(const int16_t* samples, size_t channels, size_t first, size_t last,
                            double framesPerSecond) {
    const auto at = [&](size_t frame) { return static_cast<double>(samples[frame * channels]); };
    std::vector<double> rises;
    for (size_t i = std::max<size_t>(first, 1); i < last; ++i) {
        if (at(i - 1) < 0 && at(i) >= 0) {
            rises.push_back(static_cast<double>(i - 1) + -at(i - 1) / (at(i) - at(i - 1)));
        }
    }
    if (rises.size() < 3) {
        return 0;
    }
    std::vector<double> spacings;
    for (size_t i = 1; i < rises.size(); ++i) {
        spacings.push_back(rises[i] - rises[i - 1]);
    }
    std::vector<double> sorted = spacings;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    double span = 0;
    size_t periods = 0;
    for (const double spacing : spacings) {
        if (spacing > median * 0.75 && spacing < median * 1.25) {
            span += spacing;
            ++periods;
        }
    }
    return span > 0 ? framesPerSecond * static_cast<double>(periods) / span : 0;
}
