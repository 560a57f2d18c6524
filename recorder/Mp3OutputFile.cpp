/*
 * Writes a recording straight to a file descriptor and, when a write fails, tries to trim the file
 * to a frame end. create must succeed before append; it restarts size_ and frames_ together, so
 * that their offsets count from the start of the emptied file.
 */
#include "Mp3OutputFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <system_error>

namespace {

QString SystemReason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

}  // namespace

Mp3OutputFile::~Mp3OutputFile() {
    QString ignored;
    close(ignored);
}

bool Mp3OutputFile::create(const QString& path, QString& error) {
    QString ignored;
    close(ignored);
    fd_ = ::open(QFile::encodeName(path).constData(),
                 O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error = SystemReason(errno);
        return false;
    }
    size_ = 0;
    frames_ = {};
    return true;
}

bool Mp3OutputFile::append(const unsigned char* data, size_t size, QString& error) {
    // Before the write, so that boundaries inside this chunk are known if it stops partway: with
    // 1000 bytes in the file and 300 more written, the cut is sought within 1300.
    frames_.append(data, size);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd_, data + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that returns 0 sets no errno, so EIO is reported for it.
            error = SystemReason(n < 0 ? errno : EIO);
            // Back to the last whole frame; should that fail too, the write's failure stands.
            const uint64_t whole = frames_.lastBoundaryWithin(size_ + written);
            (void)::ftruncate(fd_, static_cast<off_t>(whole));
            return false;
        }
    }
    size_ += size;
    return true;
}

bool Mp3OutputFile::close(QString& error) {
    if (fd_ < 0) {
        return true;
    }
    // Linux releases the descriptor even when close fails, so it is never retried.
    const int result = ::close(fd_);
    // Cleared whatever the result, so that a later close cannot hit a descriptor number since
    // given to another file.
    fd_ = -1;
    if (result != 0) {
        error = SystemReason(errno);
        return false;
    }
    return true;
}
