// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QWidget;

// The light-gray theme of every dialog of the program: the dialog's background and that of
// every kind of control (fields, lists and their drop-down popups, buttons, labels, scroll
// bars) in one colour.
inline constexpr QRgb kDialogThemeColour = qRgb(211, 211, 211);

// Gives the dialog and its children the theme. Call it once the controls exist: children
// inherit the dialog's colours, but a drop-down list's popup is a window of its own and gets
// them when it is first polished, before it first shows.
void ApplyDialogTheme(QWidget& dialog);
