// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OutputClaim.h"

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
    BecameLink,      // a chosen path has become a symbolic link since it was chosen
};

// What a closed file came to.
enum class Mp3FileEnd {
    NotClosed,    // not opened, or still open
    Kept,         // it holds what was appended, at path()
    Moved,        // it lost its name while open (its folder was deleted): copied to movedTo()
    LeftAsItWas,  // nothing was appended: what stood at path() is exactly as it was
    Removed,      // nothing was appended: the file that open() made is gone again
    Emptied,      // the first append emptied the earlier file, then failed: it stays empty
    Lost,         // it lost its name and could not be copied anywhere: close() gives the reason
};

// The MP3 file a recording writes. Each append reaches the operating system before it returns
// (no user-space buffer, so a killed process loses nothing already appended), no child process
// inherits it, and a failed or short append cuts it back to its last whole frame, so what it
// holds still plays. Append nothing more after a failed append.
//
// Opening takes an open-file-description lock on the file, held until it is closed, so that
// two recorders never write into one file, and leaves what the file holds alone: the file is
// emptied only by the first append. A file that got no bytes is left exactly as it was at the
// close, or removed if opening created it.
class Mp3File {
public:
    Mp3File() = default;
    Mp3File(const Mp3File&) = delete;
    Mp3File& operator=(const Mp3File&) = delete;
    ~Mp3File();  // closes, as close() does

    // Opens the regular file at `path` for writing as `claim` allows, creating it if there is
    // none; refuses, without waiting, anything else that stands there. Closes any file open
    // before. On failure returns the status with the reason in `error`.
    Mp3FileStatus open(const QString& path, OutputClaim claim, QString& error);
    bool isOpen() const { return m_fd >= 0; }
    // Where the file was opened: `path`, or the free name it moved on to.
    const QString& path() const { return m_path; }

    // Writes all `size` bytes at the end of the file (the first append empties it first), or
    // returns false with the reason.
    bool append(const unsigned char* data, size_t size, QString& error);
    // The bytes the file holds: those appended, or after a failed append those it was cut
    // back to.
    uint64_t size() const { return m_size; }

    // Pushes what was appended so far to the disk, so that it survives a power cut. It reads
    // nothing that append changes, so it may run on another thread while one appends.
    bool sync(QString& error) const;

    // Completes the file: syncs it to the disk and closes it; a file that lost its name while
    // open (its folder deleted) is first copied, from the open file, to the first free name
    // of its own in the nearest folder that still exists, or in the music folder. A file that
    // got no bytes is left as it was, or removed if open() made it. Returns false with the
    // system's reason when the sync, the copy or the close fails; end() says what came of it.
    bool close(QString& error);
    Mp3FileEnd end() const { return m_end; }
    const QString& movedTo() const { return m_movedTo; }

private:
    bool moveOut(QString& error);

    int m_fd = -1;
    bool m_created = false;    // open() made the file
    bool m_truncated = false;  // emptied by the first append: what it held before is gone
    QString m_path;
    QString m_movedTo;
    Mp3FileEnd m_end = Mp3FileEnd::NotClosed;
    uint64_t m_size = 0;
    Mp3FrameBoundaries m_frames;
};
