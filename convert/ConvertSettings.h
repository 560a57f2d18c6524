#pragma once

#include <QString>

// The target format and converter bitrate chosen in the Options dialog. They live for the
// run only: every start begins with mp3 at 128k, and nothing stores them.
struct ConversionSettings {
    QString format = QStringLiteral("mp3");
    QString bitrate = QStringLiteral("128k");
};

// The process-wide settings. The Options dialog writes them and Convert and Save reads them,
// both on the user-interface thread, so they need no lock.
extern ConversionSettings ConvertSettings;
