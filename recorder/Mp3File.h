#pragma once

#include <QString>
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
    uint64_t m_streamLength = 0;
    uint64_t m_nextFrame = 0;  // where the header being read starts
    unsigned char m_header[4] = {};
    size_t m_headerBytes = 0;
    bool m_boundaryNoted = false;        // m_nextFrame is in m_boundaries
    bool m_lost = false;                 // a header did not parse: no boundary after it is known
    std::vector<uint64_t> m_boundaries;  // the last one before the latest append, then its own
};

// The MP3 file a recording writes. Each append reaches the operating system before it returns
// (no user-space buffer, so a killed process loses nothing already appended), no child process
// inherits it, and a failed or short append cuts it back to its last whole frame, so what it
// holds still plays. Append nothing more after a failed append.
class Mp3File {
public:
    Mp3File() = default;
    Mp3File(const Mp3File&) = delete;
    Mp3File& operator=(const Mp3File&) = delete;
    ~Mp3File();

    // Creates the file, or truncates it if it exists; closes any file open before. On failure
    // returns false with the system's reason.
    bool create(const QString& path, QString& error);
    bool isOpen() const { return m_fd >= 0; }

    // Writes all `size` bytes at the end of the file, or returns false with the reason.
    bool append(const unsigned char* data, size_t size, QString& error);

    // Closes the file; returns false with the system's reason when that fails.
    bool close(QString& error);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    Mp3FrameBoundaries m_frames;
};
