// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An MP3 file decoded by libmpg123 to interleaved signed 16-bit samples.
struct DecodedMp3 {
    long sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    std::string error;  // empty when the whole file decoded cleanly

    double seconds() const {
        return channels == 0 ? 0 : double(samples.size()) / channels / double(sampleRate);
    }
};

DecodedMp3 DecodeMp3(const std::string& path);
