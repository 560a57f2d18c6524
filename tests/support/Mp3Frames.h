// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// An MP3 file's frames as a player's parser walks them, read here on their own so the tests
// check the binding's output against the MPEG audio header layout, not against the binding.
struct Mp3FrameHeader {
    int mpegVersion = 0;  // 1 or 2 (MPEG-2.5 reads as 0)
    int layer = 0;
    bool crc = false;
    int kbps = 0;
    int sampleRate = 0;
    bool padding = false;
    bool privateBit = false;
    int channelMode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool copyright = false;
    bool original = false;
    int emphasis = 0;
    bool operator==(const Mp3FrameHeader&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Mp3FrameHeader& h);

struct Mp3Frames {
    std::vector<Mp3FrameHeader> headers;
    size_t wholeFrameBytes = 0;     // the file's size when it holds nothing but whole frames
    bool hasTagFrame = false;       // a Xing or Info frame, or LAME's place for one
    bool usesBitReservoir = false;  // a frame whose sound begins in an earlier frame
};

// Walks the frames from the first byte of `bytes`; stops at the first byte that does not start
// a whole Layer III frame (an ID3 tag, a cut frame, anything else).
Mp3Frames ReadMp3Frames(const std::vector<unsigned char>& bytes);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
