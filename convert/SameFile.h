#pragma once

#include <QString>

// True when both paths name one file however they are written ("./", symbolic or hard
// links): same device and inode. False when either cannot be examined.
bool isSameFile(const QString& first, const QString& second);
