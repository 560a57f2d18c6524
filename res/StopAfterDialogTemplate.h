// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ControlIds.h"
#include "DialogTemplate.h"
#include "ResourceIds.h"

// Identifiers of the Stop After dialog's own controls (its OK button is IDOK).
enum StopAfterControlId : int {
    IDC_STOP_CANCEL = 2,
    IDC_STOP_MINUTES = 1100,
    IDC_STOP_MEGABYTES = 1101,
    IDC_STOP_SILENCE = 1102,
};

// The Stop After dialog, IDD_STOP_AFTER: the limits that end a take on its own, each left
// empty for none.
inline constexpr ControlTemplate kStopAfterDialogControls[] = {
    {kNoControlId, ControlKind::Static,
     QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "Stop the recording after (leave empty for no limit):"), 7,
     7, 200, 16, Visible | LeftText},
    {IDC_STOP_MINUTES, ControlKind::Edit, "", 7, 30, 40, 12, Visible | Border | TabStop},
    {kNoControlId, ControlKind::Static, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "minutes"), 52, 32, 150,
     8, Visible | LeftText},
    {IDC_STOP_MEGABYTES, ControlKind::Edit, "", 7, 48, 40, 12, Visible | Border | TabStop},
    {kNoControlId, ControlKind::Static, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "MB of file size"), 52,
     50, 150, 8, Visible | LeftText},
    {IDC_STOP_SILENCE, ControlKind::Edit, "", 7, 66, 40, 12, Visible | Border | TabStop},
    {kNoControlId, ControlKind::Static, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "minutes of silence"),
     52, 68, 150, 8, Visible | LeftText},
    {IDOK, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "OK"), 103, 88, 50, 14,
     Visible | DefaultButton | TabStop},
    {IDC_STOP_CANCEL, ControlKind::PushButton, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "Cancel"), 157,
     88, 50, 14, Visible | TabStop},
};

inline constexpr DialogTemplate kStopAfterDialogTemplate{
    IDD_STOP_AFTER,
    QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "Stop After"),
    214,
    109,
    Caption | SystemMenu,
    kStopAfterDialogControls,
    {},
    "IDD_STOP_AFTER",
};
