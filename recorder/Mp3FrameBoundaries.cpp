/*
 * Finds where the encoder's Layer III frames start by hopping from header to header through the
 * stream. append takes the stream in order, in chunks of whatever size, and carries a half-read
 * header over to the next chunk. lastBoundaryWithin then looks up the latest noted offset for a
 * file whose write stopped partway.
 */
#include "Mp3FrameBoundaries.h"

#include <algorithm>

namespace {

// Length in bytes of the Layer III frame whose 4-byte header is `h`; 0 when `h` is not one.
uint32_t Layer3FrameLength(const unsigned char* h) {
    static constexpr uint16_t kMpeg1Bitrates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                                    112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr uint16_t kMpeg2Bitrates[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                                    64, 80, 96, 112, 128, 144, 160, 0};
    static constexpr uint32_t kMpeg1Rates[4] = {44100, 48000, 32000, 0};

    const bool sync = h[0] == 0xFF && (h[1] & 0xE0) == 0xE0;
    const unsigned version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const unsigned layer = (h[1] >> 1) & 3;    // 1 Layer III
    if (!sync || version == 1 || layer != 1) {
        return 0;
    }
    const bool mpeg1 = version == 3;
    const uint32_t kbps = (mpeg1 ? kMpeg1Bitrates : kMpeg2Bitrates)[h[2] >> 4];
    const uint32_t rate = kMpeg1Rates[(h[2] >> 2) & 3] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (kbps == 0 || rate == 0) {
        return 0;
    }
    const uint32_t padding = (h[2] >> 1) & 1;
    // MPEG-1 at 128 kbit/s and 44100 Hz gives 144000 * 128 / 44100, rounded down to 417 bytes, or
    // 418 with padding.
    return (mpeg1 ? 144000 : 72000) * kbps / rate + padding;
}

}  // namespace

void Mp3FrameBoundaries::append(const unsigned char* data, size_t size) {
    // The last boundary stays because a short write may stop before the chunk's first new one:
    // with 417-byte frames, 1000 bytes leave 0, 417 and 834, and 834 still serves a cut at 1200.
    if (!boundaries_.empty()) {
        boundaries_.erase(boundaries_.begin(), boundaries_.end() - 1);
    }
    const uint64_t start = streamLength_;
    streamLength_ += size;
    while (!lost_ && nextFrame_ <= streamLength_) {
        if (!boundaryNoted_) {
            boundaries_.push_back(nextFrame_);
            boundaryNoted_ = true;
        }
        while (headerBytes_ < sizeof header_ && nextFrame_ + headerBytes_ < streamLength_) {
            header_[headerBytes_] = data[nextFrame_ + headerBytes_ - start];
            ++headerBytes_;
        }
        if (headerBytes_ < sizeof header_) {
            break;
        }
        const uint32_t length = Layer3FrameLength(header_);
        // A length of 0 would have the same header read again and again; lost_ ends the loop, for
        // later chunks too.
        lost_ = length == 0;
        nextFrame_ += length;
        headerBytes_ = 0;
        boundaryNoted_ = false;
    }
}

uint64_t Mp3FrameBoundaries::lastBoundaryWithin(uint64_t length) const {
    const auto after = std::upper_bound(boundaries_.begin(), boundaries_.end(), length);
    return after == boundaries_.begin() ? 0 : *(after - 1);
}
