#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Follows the frame headers of the MPEG audio Layer III stream that the encoder writes, so a
// file whose last write came up short can be cut back to its last whole frame.
class Mp3FrameBoundaries {
public:
    // Takes the next `size` bytes of the stream.
    void append(const unsigned char* data, size_t size);

    // The end of the last whole frame within the first `length` bytes of the stream, for a
    // `length` no smaller than the stream was before the latest append.
    uint64_t lastBoundaryWithin(uint64_t length) const;

private:
    uint64_t streamLength_ = 0;
    uint64_t nextFrame_ = 0;  // where the header being read starts
    unsigned char header_[4] = {};
    size_t headerBytes_ = 0;
    bool boundaryNoted_ = false;        // nextFrame_ is in boundaries_
    bool lost_ = false;                 // a header did not parse: no boundary after it is known
    std::vector<uint64_t> boundaries_;  // the last one before the latest append, then its own
};
