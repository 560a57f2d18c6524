// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlIds.h"
#include "DialogTemplate.h"
#include "ResourceIds.h"

// Identifiers of the Options dialog's own controls (its OK button is IDOK).
enum OptionsControlId : int {
    IDCANCEL = 2,
    IDC_FORMAT = 1000,
    IDC_CONVERT_BITRATE = 1003,
};

// The Options dialog, IDD_OPTIONS: the converter's target format and bitrate. No list entry
// begins with the text of another entry of its list, so a prefix search finds the entry itself.
inline constexpr ControlTemplate kOptionsDialogControls[] = {
    {IDOK, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_OPTIONS", "&OK"), 31, 104, 50, 14,
     Visible | DefaultButton | TabStop},
    {IDCANCEL, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_OPTIONS", "&Cancel"), 85, 104, 50,
     14, Visible | TabStop},
    {kNoControlId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("IDD_OPTIONS", "&Format"), 7, 7, 153,
     40, Visible},
    {kNoControlId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("IDD_OPTIONS", "&Bitrate"), 7, 56, 153,
     40, Visible},
    {IDC_FORMAT, ControlKind::ComboBox, "", 58, 23, 48, 30,
     Visible | DropDownList | VScroll | TabStop},
    {IDC_CONVERT_BITRATE, ControlKind::ComboBox, "", 57, 72, 48, 30,
     Visible | DropDownList | VScroll | TabStop},
};

inline constexpr ListEntry kOptionsDialogListEntries[] = {
    {IDC_FORMAT, "mp3"},           {IDC_FORMAT, "wav"},           {IDC_FORMAT, "aac"},
    {IDC_FORMAT, "wma"},           {IDC_FORMAT, "flac"},          {IDC_FORMAT, "m4a"},
    {IDC_FORMAT, "ac3"},           {IDC_CONVERT_BITRATE, "512k"}, {IDC_CONVERT_BITRATE, "256k"},
    {IDC_CONVERT_BITRATE, "128k"}, {IDC_CONVERT_BITRATE, "64k"},  {IDC_CONVERT_BITRATE, "32k"},
};

inline constexpr DialogTemplate kOptionsDialogTemplate{
    IDD_OPTIONS,
    QT_TRANSLATE_NOOP("IDD_OPTIONS", "Options"),
    180,
    140,
    Caption | SystemMenu,
    kOptionsDialogControls,
    kOptionsDialogListEntries,
    "IDD_OPTIONS",
};
