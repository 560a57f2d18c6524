// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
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

// How opening a recording's file went.
enum class Mp3FileStatus {
    Ok,
    NotOpened,       // the system refused (no such folder, no access): its reason is given
    NotRegularFile,  // a folder, a device, a named pipe or a socket: the reason names which
    Locked,          // another recorder, in this process or another, records into it
};

// The MP3 file a recording writes. Each append reaches the operating system before it returns
// (no user-space buffer, so a killed process loses nothing already appended), no child process
// inherits it, and a failed or short append cuts it back to its last whole frame, so what it
// holds still plays. Append nothing more after a failed append.
//
// Opening takes an open-file-description lock on the file, held until it is closed, so that
// two recorders never write into one file, and leaves what the file holds alone: the file is
// emptied only by the first append, or by a close of a file that got none. Until then
// abandon() leaves it exactly as it was (or removes it, if opening created it).
class Mp3File {
public:
    Mp3File() = default;
    Mp3File(const Mp3File&) = delete;
    Mp3File& operator=(const Mp3File&) = delete;
    ~Mp3File();  // closes, as close() does

    // Opens the regular file at `path` for writing, creating it if there is none; refuses,
    // without waiting, anything else that stands there. Closes any file open before. On
    // failure returns the status with the reason in `error`.
    Mp3FileStatus open(const QString& path, QString& error);
    bool isOpen() const { return m_fd >= 0; }

    // Writes all `size` bytes at the end of the file (the first append empties it first), or
    // returns false with the reason.
    bool append(const unsigned char* data, size_t size, QString& error);

    // Pushes what was appended so far to the disk, so that it survives a power cut. It reads
    // nothing that append changes, so it may run on another thread while one appends.
    bool sync(QString& error) const;

    // Completes the file: empties it if nothing was appended, syncs it to the disk and closes
    // it. Returns false with the system's reason when the sync or the close fails.
    bool close(QString& error);

    // Closes without completing: a file that got no append is left as it was before open(),
    // or removed if open() created it. After an append it is the same as close().
    bool abandon(QString& error);

private:
    int m_fd = -1;
    bool m_created = false;    // open() made the file
    bool m_truncated = false;  // emptied by the first append: what it held before is gone
    QByteArray m_path;         // as opened, to remove a file that open() made
    uint64_t m_size = 0;
    Mp3FrameBoundaries m_frames;
};
