// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DecodedMp3.h"

#include <cstdint>
#include <vector>

inline constexpr int kToneAmplitude = 16384;  // half of full scale

// `seconds` of a 440 Hz sine in both channels, interleaved 16-bit stereo at 44.1 kHz.
std::vector<int16_t> StereoTone(double seconds);

// The frequency of the first channel between `from` and `to` seconds.
double ToneFrequency(const DecodedMp3& sound, double from, double to);

// The longest run, in seconds, of first-channel samples that stay below a tenth of the tone's
// amplitude between `from` and `to` seconds: a gap in the tone.
double LongestQuietRun(const DecodedMp3& sound, double from, double to);
