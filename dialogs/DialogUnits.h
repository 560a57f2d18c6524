// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>

// Dialog units, as the window system measures them: one horizontal unit is a quarter of the
// dialog font's average character width, one vertical unit an eighth of its height. The
// average width is that of the Latin letters, the way the platform takes it for dialogs.
struct DialogBaseUnits {
    int cx = 0;  // average character width, pixels
    int cy = 0;  // character height, pixels
};

DialogBaseUnits DialogBaseUnitsOf(const QFont& font);

// Dialog units to pixels, rounded to the nearest pixel.
int DialogUnitsToPixelsX(int units, DialogBaseUnits base);
int DialogUnitsToPixelsY(int units, DialogBaseUnits base);
QRect MapDialogRect(const QRect& units, DialogBaseUnits base);
