/*
 * Follows both paths to their final targets and compares device and inode together, since inode
 * numbers are unique only within one device.
 */
#include "SameFile.h"

#include <sys/stat.h>

#include <QFile>

bool isSameFile(const QString& first, const QString& second) {
    struct stat firstStatus {};
    struct stat secondStatus {};
    if (::stat(QFile::encodeName(first).constData(), &firstStatus) != 0 ||
        ::stat(QFile::encodeName(second).constData(), &secondStatus) != 0) {
        return false;
    }
    return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}
