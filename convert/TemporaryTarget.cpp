/*
 * Draws random eight-digit hex prefixes until one gives a free name beside the target.
 */
#include "TemporaryTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

QString temporaryTargetPath(const QString& target) {
    const QFileInfo targetInfo(target);
    const QDir folder = targetInfo.absoluteDir();
    QString candidate;
    // exists() follows links and misses a dangling one, hence the separate isSymLink() test.
    do {
        const quint32 tag = QRandomGenerator::global()->generate();
        candidate = folder.filePath(
            QStringLiteral(".%1-%2").arg(tag, 8, 16, QLatin1Char('0')).arg(targetInfo.fileName()));
    } while (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink());
    return candidate;
}
