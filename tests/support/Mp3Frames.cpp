// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mp3Frames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Reads the 32 bits at a place in a frame from the most significant down.
class WordBits {
public:
    // Needs four readable bytes at p.
    explicit WordBits(const unsigned char* p)
        : m_word(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) {}
    // Takes the next bits, so the order of calls is the order of the fields. The first take(11)
    // shifts by 21 and keeps eleven bits. The count must be at least 1, and all calls together may
    // take at most 32.
    unsigned take(int count) {
        m_used += count;
        return (m_word >> (32 - m_used)) & ((1u << count) - 1);
    }

private:
    uint32_t m_word;
    int m_used = 0;
};

// Reads the fields in header order, even one it drops, and only then judges them. The bytes FF FB
// 90 give MPEG-1, Layer III, no CRC, bitrate index 9 and rate index 0: 128 kbit/s at 44100 Hz.
std::optional<Mp3FrameHeader> ParseHeader(const unsigned char* p) {
    WordBits bits(p);
    if (bits.take(11) != 0x7FF) {
        return std::nullopt;
    }
    Mp3FrameHeader h;
    const unsigned versionBits = bits.take(2);
    h.mpegVersion = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 0;
    // The layer is stored counting down: bits 01 are Layer III, and the reserved 00 becomes 4,
    // refused below.
    h.layer = 4 - int(bits.take(2));
    // A cleared bit means that a CRC follows the header.
    h.crc = bits.take(1) == 0;
    const unsigned bitrateIndex = bits.take(4);
    const unsigned rateIndex = bits.take(2);
    h.padding = bits.take(1);
    h.privateBit = bits.take(1);
    h.channelMode = int(bits.take(2));
    bits.take(2);  // mode extension: LAME picks it frame by frame
    h.copyright = bits.take(1);
    h.original = bits.take(1);
    h.emphasis = int(bits.take(2));
    // Also keeps the table lookups below in range: the version is 1 or 2, the bitrate index 1 to
    // 14, the rate index 0 to 2. Index 0, free format, is refused because it gives no frame
    // length.
    if (h.mpegVersion == 0 || h.layer != 3 || rateIndex == 3 || bitrateIndex == 0 ||
        bitrateIndex == 15) {
        return std::nullopt;
    }
    static const int kLayer3Kbps[2][15] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const int kRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};
    h.kbps = kLayer3Kbps[h.mpegVersion - 1][bitrateIndex];
    h.sampleRate = kRates[h.mpegVersion - 1][rateIndex];
    return h;
}

size_t FrameLength(const Mp3FrameHeader& h) {
    const int samplesPerFrame = h.mpegVersion == 1 ? 1152 : 576;
    // MPEG-1 at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 rounds down to 417 bytes, or 418
    // with padding. The rounding must stay, or the walk would miss the next header.
    return size_t(samplesPerFrame / 8 * h.kbps * 1000 / h.sampleRate) + (h.padding ? 1 : 0);
}

// A Xing or Info frame carries its tag right after the side information; LAME first writes it
// as a frame whose side information is all zero, and fills it in at the end.
bool IsTagFrame(const unsigned char* frame, const Mp3FrameHeader& h, size_t length) {
    const bool mono = h.channelMode == 3;
    const size_t sideInfo = h.mpegVersion == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // The two CRC bytes stand between header and side information. In an MPEG-1 stereo frame
    // without them, the tag is at byte 36.
    const size_t at = 4 + (h.crc ? 2 : 0);
    if (at + sideInfo + 4 > length) {
        return false;
    }
    const unsigned char* tag = frame + at + sideInfo;
    return std::all_of(frame + at, tag, [](unsigned char byte) { return byte == 0; }) ||
           std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
}

// How far back in earlier frames this frame's sound data begins: 0 unless the frame borrows
// from the bit reservoir.
unsigned MainDataBegin(const unsigned char* frame, const Mp3FrameHeader& h) {
    // The four bytes read here lie within the frame: the shortest that ParseHeader() lets through
    // has 24.
    WordBits bits(frame + 4 + (h.crc ? 2 : 0));
    return bits.take(h.mpegVersion == 1 ? 9 : 8);
}

}  // namespace

Mp3Frames ReadMp3Frames(const std::vector<unsigned char>& bytes) {
    Mp3Frames frames;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const auto header = ParseHeader(&bytes[at]);
        // A frame cut off by the end of the data is not counted, and the calls below may read the
        // whole frame.
        if (!header || at + FrameLength(*header) > bytes.size()) {
            break;
        }
        frames.hasTagFrame |= IsTagFrame(&bytes[at], *header, FrameLength(*header));
        frames.usesBitReservoir |= MainDataBegin(&bytes[at], *header) != 0;
        frames.headers.push_back(*header);
        at += FrameLength(*header);
    }
    // Equals the size of the input only if the walk reached its end; 0 for empty input.
    frames.wholeFrameBytes = at;
    return frames;
}

std::ostream& operator<<(std::ostream& out, const Mp3FrameHeader& h) {
    return out << "MPEG-" << h.mpegVersion << " layer " << h.layer << ' ' << h.kbps << " kbit/s "
               << h.sampleRate << " Hz mode " << h.channelMode << (h.crc ? " crc" : "")
               << (h.padding ? " padded" : "") << (h.privateBit ? " private" : "")
               << (h.copyright ? " copyright" : "") << (h.original ? " original" : "")
               << " emphasis " << h.emphasis;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives no bytes, just as an empty one does.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
