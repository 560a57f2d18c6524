// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "ZelmoraConfig.h"

// The title of every message box and question the program shows: its name.
inline QString MessageBoxTitle() {
    return QStringLiteral(ZELMORA_PRODUCT);
}
