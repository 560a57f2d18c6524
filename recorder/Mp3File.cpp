#include "Mp3File.h"

#include <fcntl.h>
#include <unistd.h>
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

bool Mp3File::create(const QString& path, QString& error) {
    QString ignored;
    close(ignored);
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = SystemReason(errno);
        return false;
    }
    m_size = 0;
    m_frames = {};
    return true;
}

bool Mp3File::append(const unsigned char* data, size_t size, QString& error) {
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

bool Mp3File::close(QString& error) {
    if (m_fd < 0) {
        return true;
    }
    // Linux releases the descriptor even when close fails, so it is never retried.
    const int result = ::close(m_fd);
    m_fd = -1;
    if (result != 0) {
        error = SystemReason(errno);
        return false;
    }
    return true;
}
