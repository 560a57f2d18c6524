#include "OutputTail.h"

void OutputTail::append(const QByteArray& bytes) {
    // Split on bytes, not characters: a piece may end inside a UTF-8 sequence, and the
    // line ends are plain ASCII bytes that no sequence contains.
    for (const char byte : bytes) {
        if (byte == '\n' || byte == '\r') {
            endLine();
        } else if (pending_.size() < kMaxLineBytes) {
            pending_.append(byte);
        }
    }
}

QStringList OutputTail::lines() const {
    QStringList all = lines_;
    const QString unfinished = QString::fromUtf8(pending_).trimmed();
    if (!unfinished.isEmpty()) {
        all << unfinished;
        if (all.size() > kKeptLines) {
            all.removeFirst();
        }
    }
    return all;
}

void OutputTail::endLine() {
    const QString line = QString::fromUtf8(pending_).trimmed();
    pending_.clear();
    if (line.isEmpty()) {
        return;
    }
    lines_ << line;
    if (lines_.size() > kKeptLines) {
        lines_.removeFirst();
    }
}
