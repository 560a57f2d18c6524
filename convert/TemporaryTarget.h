#pragma once

#include <QString>

// A name that does not exist yet, hidden, in the folder of `target`, ending with the whole
// file name of `target` so that it keeps the extension that selects the converter's output
// format. The converter writes there; only a finished file is renamed to `target`.
QString temporaryTargetPath(const QString& target);
