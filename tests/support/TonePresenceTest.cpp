// SPDX-License-Identifier: GPL-3.0-or-later
#include "TonePresence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestTone.h"

namespace {

// Checks FindTone on a generated tone with one stretch spoiled. Each Case gives a stretch in
// seconds and a function that overwrites those frames in place; the test spoils a fresh tone and
// compares the windows reported, in order and with what they hold, against the expected list.
constexpr double kRate = 44100;

// Truncates to a whole frame: 1.503 s to 1.506 s becomes frames 66282 to 66414, 132 in all, above
// the 88 that FindTone needs to call a stretch silent.
size_t FrameAt(double seconds) {
    return static_cast<size_t>(seconds * kRate);
}

// Frames [from, to) of stereo 16-bit sound.
using Spoil = std::function<void(std::vector<int16_t>& sound, size_t from, size_t to)>;

void Silence(std::vector<int16_t>& sound, size_t from, size_t to) {
    std::fill(sound.begin() + 2 * from, sound.begin() + 2 * to, 0);
}

void Noise(std::vector<int16_t>& sound, size_t from, size_t to) {
    // The fixed seed makes the noise the same in every run.
    std::minstd_rand random(7);
    std::uniform_int_distribution<int> sample(-kToneAmplitude, kToneAmplitude);
    for (size_t i = 2 * from; i < 2 * to; ++i) {
        sound[i] = static_cast<int16_t>(sample(random));
    }
}

// The sound read one byte off, as a reader that lost its place in the stream of bytes would.
void ByteShifted(std::vector<int16_t>& sound, size_t from, size_t to) {
    auto* bytes = reinterpret_cast<char*>(sound.data());
    // A frame is 4 bytes. The ranges overlap, hence memmove, and the last byte read lies just past
    // the stretch, so `to` must come before the end of the sound.
    std::memmove(bytes + 4 * from, bytes + 4 * from + 1, 4 * (to - from));
}

// The phase counts from frame 0 of the sound, not from `from`, so the wave written does not depend
// on where the stretch begins.
void Tone(std::vector<int16_t>& sound, size_t from, size_t to, double frequency, double phase) {
    for (size_t i = from; i < to; ++i) {
        const double x = std::sin(2 * std::numbers::pi * frequency * double(i) / kRate + phase);
        sound[2 * i] = sound[2 * i + 1] = static_cast<int16_t>(std::lround(kToneAmplitude * x));
    }
}

struct Case {
    const char* name;
    double from;
    double to;
    Spoil spoil;
    std::vector<std::pair<int, std::string>> windowsWithoutIt;  // tenths of a second, held
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string HoldsName(ToneWindow::Holds holds) {
    return holds == ToneWindow::Holds::Silence ? "silence" : "other";
}

class TonePresenceOf : public ::testing::TestWithParam<Case> {};

TEST_P(TonePresenceOf, FindsTheWindowsWithoutTheToneAndWhatTheyHold) {
    const Case& c = GetParam();
    std::vector<int16_t> sound = StereoTone(3.05);  // the last 50 ms are no whole window
    // The plain tone's case has no function, and calling an empty std::function would throw.
    if (c.spoil) {
        c.spoil(sound, FrameAt(c.from), FrameAt(c.to));
    }
    const TonePresence presence = FindTone(sound.data(), 2, 0, sound.size() / 2, kRate, 440);
    std::vector<std::pair<int, std::string>> found;
    for (const ToneWindow& window : presence.withoutIt) {
        found.emplace_back(static_cast<int>(std::lround(window.at * 10)), HoldsName(window.holds));
    }
    EXPECT_EQ(presence.windows, 30u);
    EXPECT_EQ(found, c.windowsWithoutIt) << presence;
    EXPECT_EQ(presence.throughout(), c.windowsWithoutIt.empty());
}

const auto kHalfPeriodOn = [](std::vector<int16_t>& sound, size_t from, size_t to) {
    Tone(sound, from, to, 440, std::numbers::pi);
};
// Spoils 80 ms of a 100 ms window, which leaves about a fifth of its energy at 440 Hz, well under
// the 0.8 FindTone asks for.
const auto kOctaveUp = [](std::vector<int16_t>& sound, size_t from, size_t to) {
    Tone(sound, from, to, 880, 0);
};

// The gap from 1.05 s to 1.12 s crosses the window border at 1.1 s, so both windows are listed.
// Windows 28 and 29 of SilentEnd have no loud energy at all and still count as silence, not other
// sound.
INSTANTIATE_TEST_SUITE_P(
    Sounds, TonePresenceOf,
    ::testing::Values(
        Case{"Tone", 0, 0, nullptr, {}},
        // A splice (the phase jumps) inside a window: the tone goes on.
        Case{"ToneWithAPhaseJump", 1.55, 3.05, kHalfPeriodOn, {}},
        Case{"SilentGapAcrossTwoWindows", 1.05, 1.12, Silence, {{10, "silence"}, {11, "silence"}}},
        Case{"SilentGapOfThreeMs", 1.503, 1.506, Silence, {{15, "silence"}}},
        Case{"SilentEnd", 2.74, 3.05, Silence, {{27, "silence"}, {28, "silence"}, {29, "silence"}}},
        Case{"Noise", 1.5, 1.7, Noise, {{15, "other"}, {16, "other"}}},
        Case{"ByteShifted", 2.0, 2.1, ByteShifted, {{20, "other"}}},
        Case{"AnotherTone", 0.82, 0.9, kOctaveUp, {{8, "other"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
