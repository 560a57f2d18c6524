/*
 * Measures a stereo recording: its peak over both channels, and from the left channel when the
 * sound begins, how long it lasts and the pitch of its tone.
 */
#include "ToneAnalysis.h"

#include <cstdlib>

namespace {
constexpr int kLoud = 1000;  // well above silence, well below the feed's tone
}

ToneAnalysis ToneAnalysis::of(const std::vector<int16_t>& samples, uint32_t framesPerSecond) {
    ToneAnalysis analysis;
    const size_t frames = samples.size() / 2;
    // The value `frames` doubles as the mark for no loud frame found yet; if it is still there
    // after the loop, loudFrom becomes the full length.
    size_t first = frames;
    for (size_t i = 0; i < frames; ++i) {
        const int magnitude = std::abs(static_cast<int>(samples[2 * i]));
        if (magnitude > analysis.peak) {
            analysis.peak = magnitude;
        }
        if (first == frames && magnitude > kLoud) {
            first = i;
        }
    }
    for (size_t i = 1; i < samples.size(); i += 2) {
        const int magnitude = std::abs(static_cast<int>(samples[i]));
        if (magnitude > analysis.peak) {
            analysis.peak = magnitude;
        }
    }
    if (first == frames) {
        analysis.loudFrom = static_cast<double>(frames) / framesPerSecond;
        return analysis;
    }
    analysis.loudFrom = static_cast<double>(first) / framesPerSecond;
    analysis.loudSeconds = static_cast<double>(frames - first) / framesPerSecond;
    // Rising zero crossings, from the first to the last, give whole periods.
    size_t firstRise = 0;
    size_t lastRise = 0;
    size_t rises = 0;
    for (size_t i = first + 1; i < frames; ++i) {
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0) {
            if (rises == 0) {
                firstRise = i;
            }
            lastRise = i;
            ++rises;
        }
    }
    // One period needs two rises. With 441 rises spread over 44100 frames at 44100 frames per
    // second, 440 periods fill one second, giving 440 Hz.
    if (rises > 1) {
        analysis.frequency = static_cast<double>(rises - 1) * framesPerSecond /
                             static_cast<double>(lastRise - firstRise);
    }
    return analysis;
}
