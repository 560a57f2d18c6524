// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mp3File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "TakeNames.h"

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

// What stands at a path whose kind cannot be told, for the same message.
QString UnknownKind() {
    return QCoreApplication::translate("Recorder", "something else");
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
    return UnknownKind();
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
// socket cannot be opened to look at.
QString KindAt(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        return UnknownKind();
    }
    return KindOf(info.st_mode);
}

bool IsLink(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Non-blocking, so that a named pipe is refused at once instead of waiting for a reader; never
// a controlling terminal from a terminal's device.
constexpr int kOpenFlags = O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opened for reading too, so that a take whose folder goes can be copied out of the open file;
// a file the user may write but not read is still recorded into.
int OpenForWriting(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), O_RDWR | kOpenFlags | flags, 0666);
    if (fd < 0 && errno == EACCES) {
        return ::open(path.constData(), O_WRONLY | kOpenFlags | flags, 0666);
    }
    return fd;
}

// All of `size` bytes of `from`, from its start, appended to `to`.
bool CopyFile(int from, int to, uint64_t size, QString& error) {
    std::vector<char> buffer(1 << 16);
    for (uint64_t at = 0; at < size;) {
        const ssize_t got = ::pread(
            from, buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - at)),
            static_cast<off_t>(at));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            error = SystemReason(got < 0 ? errno : EIO);
            return false;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(to, buffer.data() + put, static_cast<size_t>(got - put));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                error = SystemReason(n < 0 ? errno : EIO);
                return false;
            }
            put += n;
        }
        at += static_cast<uint64_t>(got);
    }
    if (::fdatasync(to) != 0) {
        error = SystemReason(errno);
        return false;
    }
    return true;
}

}  // namespace

Mp3FileStatus Mp3File::open(const QString& path, OutputClaim claim, QString& error) {
    QString ignored;
    close(ignored);
    m_end = Mp3FileEnd::NotClosed;
    m_movedTo.clear();
    m_size = 0;
    QString opened = path;
    QByteArray name = QFile::encodeName(opened);
    int fd = -1;
    bool created = false;
    if (claim == OutputClaim::Replace) {
        // Whether the file is made here decides whether close() may remove it: O_EXCL says
        // so. The path can change between the tries; the last one creates without asking,
        // and such a file is never removed. O_NOFOLLOW: a link put there since the user chose
        // the file is refused, so that nothing it leads to is written.
        for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
            fd = OpenForWriting(name, O_CREAT | O_EXCL);
            if (fd >= 0) {
                created = true;
            } else if (errno == EEXIST) {
                fd = OpenForWriting(name, O_NOFOLLOW);
                if (fd < 0 && errno != ENOENT) {
                    break;
                }
            } else {
                break;
            }
        }
        if (fd < 0 && errno == ENOENT) {
            fd = OpenForWriting(name, O_CREAT | O_NOFOLLOW);
        }
    } else {
        // Only a file made here, which O_EXCL follows no link to make; whatever stands at the
        // name, put there since the name was chosen, is left alone and the next free name
        // taken. Bounded: a name that another program keeps taking is given up.
        for (int attempt = 0; attempt < 10; ++attempt) {
            fd = OpenForWriting(name, O_CREAT | O_EXCL);
            if (fd >= 0 || errno != EEXIST) {
                break;
            }
            if (claim == OutputClaim::ChosenName && IsLink(name)) {
                errno = ELOOP;
                break;
            }
            opened = NextFreeName(opened);
            name = QFile::encodeName(opened);
        }
        created = fd >= 0;
    }
    if (fd < 0) {
        const int reason = errno;
        if (reason == ELOOP) {
            error = SystemReason(reason);
            return Mp3FileStatus::BecameLink;
        }
        // A socket (ENXIO), a folder (EISDIR).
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
    (void)::fcntl(fd, F_SETFL, O_APPEND);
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
    m_path = opened;
    m_frames = {};
    return Mp3FileStatus::Ok;
}

bool Mp3File::append(const unsigned char* data, size_t size, QString& error) {
    if (size == 0) {  // the encoder holds its first frames back: the earlier file stays
        return true;
    }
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
            m_size = ::ftruncate(m_fd, static_cast<off_t>(whole)) == 0 ? whole : m_size + written;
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
    // Without a name (its folder deleted) the file lives only as long as this descriptor.
    struct stat opened {};
    const bool named = ::fstat(m_fd, &opened) != 0 || opened.st_nlink > 0;
    bool ok = true;
    if (m_size == 0) {
        // Nothing of a take is in it: what stood there stays, and a file made here goes, but
        // only while the path still names it.
        struct stat atPath {};
        const QByteArray name = QFile::encodeName(m_path);
        if (m_created && named && ::lstat(name.constData(), &atPath) == 0 &&
            atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino) {
            (void)::unlink(name.constData());
        }
        m_end = m_created || !named ? Mp3FileEnd::Removed
                : m_truncated       ? Mp3FileEnd::Emptied
                                    : Mp3FileEnd::LeftAsItWas;
        ::close(m_fd);
        m_fd = -1;
        return true;
    }
    if (named) {
        ok = sync(error);
        m_end = Mp3FileEnd::Kept;
    } else if (moveOut(error)) {
        m_end = Mp3FileEnd::Moved;
    } else {
        m_end = Mp3FileEnd::Lost;
        ok = false;
    }
    // Linux releases the descriptor even when close fails, so it is never retried.
    if (::close(m_fd) != 0 && ok) {
        error = SystemReason(errno);
        ok = false;
    }
    m_fd = -1;
    return ok;
}

bool Mp3File::moveOut(QString& error) {
    // The nearest folder that still exists above the one that went, then the music folder.
    QString folder = QFileInfo(m_path).absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath()) {
        folder = QFileInfo(folder).absolutePath();
    }
    QStringList folders{folder};
    if (const QString music = MusicFolder(); music != folder) {
        folders << music;
    }
    const QString fileName = QFileInfo(m_path).fileName();
    error = SystemReason(ENOENT);
    for (const QString& into : folders) {
        // A name taken between the look and the open is passed by, as at the start.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QString target = FirstFreeName(into, fileName);
            const QByteArray name = QFile::encodeName(target);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                const int reason = errno;
                error = SystemReason(reason);
                if (reason == EEXIST) {
                    continue;
                }
                break;
            }
            const bool copied = CopyFile(m_fd, fd, m_size, error);
            if (::close(fd) != 0 && copied) {
                error = SystemReason(errno);
            } else if (copied) {
                m_movedTo = target;
                return true;
            }
            (void)::unlink(name.constData());
            break;
        }
    }
    return false;
}
