// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConverterCommand.h"

#include <QFileInfo>

QStringList converterArguments(const QString& recording, const QString& format,
                               const QString& bitrate, const QString& output) {
    // "-b:a", not a bare "-b": ffmpeg takes "-b" as the video bitrate and would encode the
    // audio at its codec's default.
    QStringList arguments{QStringLiteral("-i"), QFileInfo(recording).absoluteFilePath(),
                          QStringLiteral("-b:a"), bitrate};
    // Exactly "wma": the extension alone would pick wmav2 too, but the encoder is named so
    // that the choice does not depend on ffmpeg's defaults.
    if (format == QLatin1String("wma")) {
        arguments << QStringLiteral("-acodec") << QStringLiteral("wmav2");
    }
    arguments << QFileInfo(output).absoluteFilePath();
    return arguments;
}
