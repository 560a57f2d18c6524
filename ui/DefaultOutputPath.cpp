#include "DefaultOutputPath.h"

#include <QDir>
#include <QStandardPaths>

QString DefaultOutputPath() {
    // The music folder may be configured but absent; a file there could not be created.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(QStringLiteral("Recording.mp3"));
}
