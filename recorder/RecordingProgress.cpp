// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingProgress.h"

#include <sys/statvfs.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>

// An incomplete frame at the end is ignored: 10 bytes hold 5 samples, of which two pairs are read.
// Empty input gives zero peaks.
SoundLevel LevelOf(const char* data, uint32_t bytes) {
    const size_t count = bytes / sizeof(int16_t);
    std::array<int, 2> peak{};
    // The two channels' largest magnitudes, over whole frames; the bytes may sit at any address.
    for (size_t i = 0; i + 1 < count; i += 2) {
        int16_t frame[2];
        std::memcpy(frame, data + i * sizeof(int16_t), sizeof(frame));
        // Widened to `int` before `abs`, because the magnitude of -32768 does not fit in 16 bits.
        peak[0] = std::max(peak[0], std::abs(static_cast<int>(frame[0])));
        peak[1] = std::max(peak[1], std::abs(static_cast<int>(frame[1])));
    }
    SoundLevel level;
    for (size_t c = 0; c < 2; ++c) {
        level.peak[c] = static_cast<float>(peak[c]) / 32768.0f;
        // 32767 is the largest positive sample, so full scale counts as reached on either side.
        level.clipped[c] = peak[c] >= 32767;
    }
    return level;
}

double SecondsOfSpaceLeft(const QString& path, uint32_t bitrate) {
    if (bitrate == 0) {
        return -1;
    }
    // The folder is asked about, not the file, which may not exist yet.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct statvfs space {};
    if (statvfs(folder.constData(), &space) != 0) {
        return -1;
    }
    const double bytesFree = static_cast<double>(space.f_bavail) * space.f_frsize;
    // kbit/s to bytes per second: 128 gives 16000, so 1.6 GB free lasts 100000 s.
    return bytesFree / (bitrate * 1000.0 / 8.0);
}
