#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Keeps the last few lines of a program's output, fed in pieces as it arrives. A line ends
// at "\n" or "\r" (progress lines end with "\r"); blank lines are dropped. The memory held
// is bounded, however much the program prints.
class OutputTail {
public:
    static constexpr qsizetype kKeptLines = 8;
    static constexpr qsizetype kMaxLineBytes = 4096;

    void append(const QByteArray& bytes);
    // The kept lines, oldest first, the unfinished last line included.
    QStringList lines() const;

private:
    void endLine();

    QStringList lines_;
    QByteArray pending_;
};
