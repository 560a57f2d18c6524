// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DialogTemplate.h"
#include "ResourceIds.h"

// The About box, IDD_ABOUTBOX: its text and no buttons; Enter, Esc and the close box end it.
// The text goes onto a second line before the address, by a line break of its own: on one line
// of 250 units the address at its end is cut off with the desktop's fonts, and left to word
// wrapping it is broken after its "//".
inline constexpr ControlTemplate kAboutBoxControls[] = {
    {kNoControlId, ControlKind::Static,
     QT_TRANSLATE_NOOP(
         "IDD_ABOUTBOX",
         "This software uses MP3 Lame Encoder located at\nhttps://lame.sourceforge.io/"),
     7, 6, 250, 16, Visible | LeftText},
};

inline constexpr DialogTemplate kAboutBoxTemplate{
    IDD_ABOUTBOX,
    QT_TRANSLATE_NOOP("IDD_ABOUTBOX", "About Zelmora"),
    265,
    41,
    Caption | SystemMenu,
    kAboutBoxControls,
    {},
    "IDD_ABOUTBOX",
};
