// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The converter's argument list: read `recording`, encode the audio at `bitrate`, write
// `output`, whose extension selects the format. Both paths are made absolute, so that
// neither can be read as an option ("-x") or a protocol ("concat:", "http:").
QStringList converterArguments(const QString& recording, const QString& format,
                               const QString& bitrate, const QString& output);
