// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlIds.h"
#include "DialogTemplate.h"
#include "ResourceIds.h"

// The main window, IDD_ZELMORA_DIALOG. The two conversion buttons lie over the info page and
// are created hidden; nothing shows them.
inline constexpr ControlTemplate kZelmoraDialogControls[] = {
    {IDOK, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "&Record"), 113, 48, 50,
     14, Visible | DefaultButton | TabStop},
    {IDC_INPUT_SOURCE, ControlKind::ComboBox, "", 57, 15, 228, 30,
     Visible | DropDownList | Sorted | VScroll | TabStop},
    {IDC_OUTPUT_PATH, ControlKind::Edit, "", 57, 31, 178, 14,
     Visible | ReadOnly | AutoHScroll | Border | TabStop},
    {IDC_BROWSE, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "&Browse..."),
     238, 30, 47, 16, Visible | TabStop},
    {IDC_BITRATE, ControlKind::ComboBox, "", 57, 49, 48, 15,
     Visible | DropDownList | VScroll | TabStop},
    {IDC_HOME_PAGE, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "Home &Page"),
     165, 48, 50, 14, Visible | TabStop},
    {IDC_HELP_BUTTON, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "&Help"),
     217, 48, 50, 14, Visible | TabStop},
    {IDC_CONVERT_OPTIONS, ControlKind::PushButton,
     QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "Convert Options"), 211, 129, 73, 14, TabStop},
    {IDC_CONVERT_SAVE, ControlKind::PushButton,
     QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "Convert and Save"), 126, 129, 80, 14, TabStop},
    {IDC_PLAYER, ControlKind::Hosted, "", 7, 67, 278, 27, Visible | TabStop},
    {kNoControlId, ControlKind::Static, QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "&Input Source"), 7,
     18, 45, 8, Visible | LeftText | Group},
    {kNoControlId, ControlKind::Static, QT_TRANSLATE_NOOP("IDD_ZELMORA_DIALOG", "&Output"), 7, 34,
     45, 8, Visible | LeftText | Group},
    {IDC_INFO_PAGE, ControlKind::Hosted, "", 7, 95, 278, 48, Visible | TabStop},
};

// The bitrate list keeps this order: it is not sorted.
inline constexpr ListEntry kZelmoraDialogListEntries[] = {
    {IDC_BITRATE, "16 Kbps"},  {IDC_BITRATE, "32 Kbps"},  {IDC_BITRATE, "48 Kbps"},
    {IDC_BITRATE, "64 Kbps"},  {IDC_BITRATE, "96 Kbps"},  {IDC_BITRATE, "128 Kbps"},
    {IDC_BITRATE, "160 Kbps"}, {IDC_BITRATE, "256 Kbps"},
};

// The size leaves a margin of 7 units round the controls: the player and the info page end at 7 +
// 278 = 285 of 292 across, and the info page at 95 + 48 = 143 of 150 down. A control moved or
// widened past those edges needs a larger size here. The last field has to equal the scope given
// to QT_TRANSLATE_NOOP in the control table, or the translations of those texts are not found. The
// caption carries no such mark, so the translation tools do not collect it from here. The two
// tables are held as spans, not copied, which works because they are constants that last as long
// as the program.
inline constexpr DialogTemplate kZelmoraDialogTemplate{
    IDD_ZELMORA_DIALOG,
    "Halvek Zelmora",
    292,
    150,
    Caption | SystemMenu | MinimizeBox | AppWindow,
    kZelmoraDialogControls,
    kZelmoraDialogListEntries,
    "IDD_ZELMORA_DIALOG",
};
