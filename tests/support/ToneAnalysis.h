// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "TonePresence.h"

// Measures interleaved 16-bit stereo sound.
struct ToneAnalysis {
    double loudFrom = 0;     // seconds of near silence before the tone
    double loudSeconds = 0;  // from the first loud sample to the end
    double frequency = 0;    // of the left channel, from the first loud sample on
    int peak = 0;            // largest magnitude anywhere
    TonePresence presence;   // of the left channel's tone at `toneFrequency`, from there on

    static ToneAnalysis of(const std::vector<int16_t>& samples, uint32_t framesPerSecond,
                           double toneFrequency = 440);
};
