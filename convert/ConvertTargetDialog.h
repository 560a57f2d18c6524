#pragma once

#include <QString>

class QWidget;

// Asks where the converted copy goes: Qt's save dialog over `parent`, one file type (the
// format's), the format as the default extension, confirming before it replaces a file.
// Returns the chosen path, or an empty text when the user cancelled.
QString askForConvertTarget(QWidget* parent, const QString& format);
