// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mp3File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <system_error>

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
    return (mpeg1 ? 144000 : 72000) * kbps / rate + padding;
}

QString SystemReason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// What a file of `mode` is, for a message that says why it cannot be recorded into.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return QCoreApplication::translate("Recorder", "a folder");
    }
    if (S_ISFIFO(mode)) {
        return QCoreApplication::translate("Recorder", "a named pipe");
    }
    if (S_ISSOCK(mode)) {
        return QCoreApplication::translate("Recorder", "a socket");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QCoreApplication::translate("Recorder", "a device");
    }
    return QStringLiteral("something else");
}

}  // namespace

void Mp3FrameBoundaries::append(const unsigned char* data, size_t size) {
    if (!m_boundaries.empty()) {
        m_boundaries.erase(m_boundaries.begin(), m_boundaries.end() - 1);
    }
    const uint64_t start = m_streamLength;
    m_streamLength += size;
    while (!m_lost && m_nextFrame <= m_streamLength) {
        if (!m_boundaryNoted) {
            m_boundaries.push_back(m_nextFrame);
            m_boundaryNoted = true;
        }
        while (m_headerBytes < sizeof m_header && m_nextFrame + m_headerBytes < m_streamLength) {
            m_header[m_headerBytes] = data[m_nextFrame + m_headerBytes - start];
            ++m_headerBytes;
        }
        if (m_headerBytes < sizeof m_header) {
            break;
        }
        const uint32_t length = Layer3FrameLength(m_header);
        m_lost = length == 0;
        m_nextFrame += length;
        m_headerBytes = 0;
        m_boundaryNoted = false;
    }
}

uint64_t Mp3FrameBoundaries::lastBoundaryWithin(uint64_t length) const {
    const auto after = std::upper_bound(m_boundaries.begin(), m_boundaries.end(), length);
    return after == m_boundaries.begin() ? 0 : *(after - 1);
}

Mp3File::~Mp3File() {
    QString ignored;
    close(ignored);
}

namespace {

// What stands at `path` instead of a regular file, for the message; from the path, since a
// named pipe or a socket cannot be opened without a reader to look at.
QString KindAt(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        return QStringLiteral("something else");
    }
    return KindOf(info.st_mode);
}

}  // namespace

Mp3FileStatus Mp3File::open(const QString& path, QString& error) {
    QString ignored;
    close(ignored);
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a named pipe without a reader is refused at once instead of
    // waiting for one; never a controlling terminal from a terminal's device.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Whether the file is made here decides whether abandon() may remove it: O_EXCL says so.
    // The path can change between the tries; the last one creates without asking, and such a
    // file is never removed.
    int fd = -1;
    bool created = false;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::open(name.constData(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            created = true;
        } else if (errno == EEXIST) {
            fd = ::open(name.constData(), kFlags);
            if (fd < 0 && errno != ENOENT) {
                break;
            }
        } else {
            break;
        }
    }
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), kFlags | O_CREAT, 0666);
    }
    if (fd < 0) {
        const int reason = errno;
        // A named pipe without a reader or a socket (ENXIO), a folder (EISDIR).
        if (reason == ENXIO || reason == EISDIR) {
            error = KindAt(name);
            return Mp3FileStatus::NotRegularFile;
        }
        error = SystemReason(reason);
        return Mp3FileStatus::NotOpened;
    }
    // Checked on the open file, so that nothing can change what it is after the check.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = KindOf(info.st_mode);
        ::close(fd);
        return Mp3FileStatus::NotRegularFile;
    }
    (void)::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    // An open-file-description lock: it conflicts with every other open of the file, in this
    // process too, and goes with the descriptor's close. A file system without locks (ENOLCK,
    // EINVAL) is recorded into unlocked, as before.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
        ::close(fd);
        error = QStringLiteral("locked");
        return Mp3FileStatus::Locked;
    }
    m_fd = fd;
    m_created = created;
    m_truncated = false;
    m_path = name;
    m_size = 0;
    m_frames = {};
    return Mp3FileStatus::Ok;
}

bool Mp3File::append(const unsigned char* data, size_t size, QString& error) {
    if (!m_truncated) {
        // Only now does the earlier content go: a recording that fails before its first sound
        // leaves the file as it was.
        if (::ftruncate(m_fd, 0) != 0) {
            error = SystemReason(errno);
            return false;
        }
        m_truncated = true;
    }
    m_frames.append(data, size);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = SystemReason(n < 0 ? errno : EIO);
            // Back to the last whole frame; should that fail too, the write's failure stands.
            const uint64_t whole = m_frames.lastBoundaryWithin(m_size + written);
            (void)::ftruncate(m_fd, static_cast<off_t>(whole));
            return false;
        }
    }
    m_size += size;
    return true;
}

bool Mp3File::sync(QString& error) const {
    if (m_fd < 0) {
        return true;
    }
    if (::fdatasync(m_fd) != 0) {
        error = SystemReason(errno);
        return false;
    }
    return true;
}

bool Mp3File::close(QString& error) {
    if (m_fd < 0) {
        return true;
    }
    // A recording without sound replaces the earlier file by an empty one, as Stop asked.
    bool ok = m_truncated || ::ftruncate(m_fd, 0) == 0;
    if (!ok) {
        error = SystemReason(errno);
    }
    m_truncated = true;
    if (ok) {
        ok = sync(error);
    }
    // Linux releases the descriptor even when close fails, so it is never retried.
    if (::close(m_fd) != 0 && ok) {
        error = SystemReason(errno);
        ok = false;
    }
    m_fd = -1;
    return ok;
}

bool Mp3File::abandon(QString& error) {
    if (m_fd < 0) {
        return true;
    }
    if (m_truncated) {
        return close(error);
    }
    if (m_created) {
        // Only the file made here, and only while the path still names it.
        struct stat opened {};
        struct stat named {};
        if (::fstat(m_fd, &opened) == 0 && ::stat(m_path.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            (void)::unlink(m_path.constData());
        }
    }
    ::close(m_fd);
    m_fd = -1;
    return true;
}
