// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultOutputPath.h"

#include <QCoreApplication>

#include "TakeNames.h"

QString DefaultRecordingName() {
    return QCoreApplication::translate("DefaultOutputPath", "Recording");
}

QString DefaultOutputPath() {
    // A dangling link counts as taken: recording through it would create a file the link's
    // owner meant for something else.
    return FirstFreeName(MusicFolder(), DefaultRecordingName() + QStringLiteral(".mp3"));
}
