// SPDX-License-Identifier: GPL-3.0-or-later
#include "TakeNames.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>

bool NameTaken(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

QString NextFreeName(const QString& path) {
    const QFileInfo file(path);
    const QString name = file.fileName();
    // The suffix from the last dot on; a leading dot names a hidden file, not a suffix.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    QString stem = dot > 0 ? name.left(dot) : name;
    int number = 1;
    static const QRegularExpression numbered(QStringLiteral("^(.*\\S) ([1-9][0-9]{0,8})$"));
    if (const QRegularExpressionMatch match = numbered.match(stem); match.hasMatch()) {
        stem = match.captured(1);
        number = match.captured(2).toInt();
    }
    const QDir folder = file.dir();
    QString candidate;
    for (int tries = 0; tries < 9999; ++tries) {
        candidate = folder.filePath(QStringLiteral("%1 %2%3").arg(stem).arg(++number).arg(suffix));
        if (!NameTaken(candidate)) {
            break;
        }
    }
    return candidate;
}

QString FirstFreeName(const QString& folder, const QString& fileName) {
    const QString path = QDir(folder).filePath(fileName);
    return NameTaken(path) ? NextFreeName(path) : path;
}

QString MusicFolder() {
    // The music folder may be configured but absent; a file there could not be created.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder;
}
