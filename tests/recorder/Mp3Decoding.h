#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// A recording decoded with libmpg123: what a player will hear.
struct DecodedMp3 {
    bool ok = false;  // the whole file decoded
    long sampleRate = 0;
    int channels = 0;
    int bitrate = 0;            // kbit/s of the first frame
    uint64_t frames = 0;        // sample frames, each channel counted once
    std::vector<int16_t> left;  // the first channel

    // The sound's length without the encoder's and decoder's fixed delays.
    double seconds() const;
    // The tone's frequency from the zero crossings of the first channel's middle part.
    double frequency() const;
    // The amplitude (full scale 1) of the component at `frequency` in the first channel.
    double toneLevel(double frequency) const;
};

DecodedMp3 DecodeMp3(const QString& path);
