// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ToneFrequency.h"

namespace {

// Makes the test tone and measures decoded sound against it. Times in seconds become a half-open
// range of frames, clamped to the sound's length, and both measurements read the first channel
// within that range. The frequency itself comes from the overload that works on raw samples.
struct Window {
    size_t first;
    size_t last;
};

Window FramesBetween(const DecodedMp3& sound, double from, double to) {
    const size_t frames = sound.samples.size() / size_t(std::max(sound.channels, 1));
    const auto frameAt = [&](double seconds) {
        // A time past the end is clamped to the frame count; at 44100 Hz, 0.5 s is frame 22050.
        return std::min(frames, size_t(seconds * double(sound.sampleRate)));
    };
    return {frameAt(from), frameAt(to)};
}

int16_t FirstChannel(const DecodedMp3& sound, size_t frame) {
    return sound.samples[frame * size_t(sound.channels)];
}

}  // namespace

std::vector<int16_t> StereoTone(double seconds) {
    const size_t frames = size_t(seconds * 44100);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * 440 * double(i) / 44100;
        samples[2 * i] = samples[2 * i + 1] =
            int16_t(std::lround(kToneAmplitude * std::sin(phase)));
    }
    return samples;
}

double ToneFrequency(const DecodedMp3& sound, double from, double to) {
    const Window window = FramesBetween(sound, from, to);
    return ToneFrequency(sound.samples.data(), size_t(std::max(sound.channels, 1)), window.first,
                         window.last, double(sound.sampleRate));
}

double LongestQuietRun(const DecodedMp3& sound, double from, double to) {
    const Window window = FramesBetween(sound, from, to);
    size_t run = 0;
    size_t longest = 0;
    for (size_t i = window.first; i < window.last; ++i) {
        // With the amplitude at 16384 the limit is 1638. A 440 Hz sine stays below it only briefly
        // around each zero crossing, so a long run means a gap.
        run = std::abs(FirstChannel(sound, i)) < kToneAmplitude / 10 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / double(sound.sampleRate);
}
