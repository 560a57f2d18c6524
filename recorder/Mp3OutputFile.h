#pragma once

#include "Mp3FrameBoundaries.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// The MP3 file a recording writes. Each append reaches the operating system before it returns
// (no user-space buffer, so a killed process loses nothing already appended), no child process
// inherits it, and a failed or short append cuts it back to its last whole frame, so what it
// holds still plays. Append nothing more after a failed append.
class Mp3OutputFile {
public:
    Mp3OutputFile() = default;
    Mp3OutputFile(const Mp3OutputFile&) = delete;
    Mp3OutputFile& operator=(const Mp3OutputFile&) = delete;
    ~Mp3OutputFile();

    // Creates the file, or truncates it if it exists; closes any file open before. On failure
    // returns false with the system's reason.
    bool create(const QString& path, QString& error);
    bool isOpen() const { return fd_ >= 0; }

    // Writes all `size` bytes at the end of the file, or returns false with the reason.
    bool append(const unsigned char* data, size_t size, QString& error);

    // Closes the file; returns false with the system's reason when that fails.
    bool close(QString& error);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    Mp3FrameBoundaries frames_;
};
