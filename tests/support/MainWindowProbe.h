// SPDX-License-Identifier: GPL-3.0-or-later
// Reaches the main window's controls by their object names, as a user's tools would, rather
// than by resource id through the window.
#pragma once

#include <QWidget>

#include "DialogControls.h"

// The window's control named `name` ("recordStop", "outputPath", "player", ...); nullptr
// when it has none of that type.
template <class Widget = QWidget>
Widget* WindowControl(const QWidget& window, const char* name) {
    return window.findChild<Widget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// A list's current entry, a field's or a button's text.
inline QString WindowControlText(const QWidget& window, const char* name) {
    return ControlText(WindowControl(window, name));
}
