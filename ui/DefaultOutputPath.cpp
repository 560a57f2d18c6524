// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultOutputPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// A dangling link counts as there: recording through it would create a file the link's owner
// meant for something else.
bool Taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
}  // namespace

QString DefaultOutputPath() {
    // The music folder may be configured but absent; a file there could not be created.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("Recording.mp3"));
    // Bounded, so a folder that somehow holds them all still opens the window at once; the
    // overwrite question then comes from Browse, as for any name the user picks.
    for (int number = 2; Taken(path) && number <= 9999; ++number) {
        path = dir.filePath(QStringLiteral("Recording %1.mp3").arg(number));
    }
    return path;
}
