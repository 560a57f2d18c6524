// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "ResourceIds.h"

class QAction;
class QMenu;
class QWidget;

// A dialog's window menu. Linux window managers own the real one, so a dialog offers its own as
// its context menu (right mouse button or the menu key): Minimize and Close, then whatever the
// program appends. Each item carries its command; QMenu::triggered gives the item, and
// SystemMenuCommand its command.

// Commands of the window menu that the window system carries out itself.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_CLOSE = 0xF060;

// The menu with Minimize and Close, owned by window.
QMenu* CreateSystemMenu(QWidget& window);
void AppendSystemMenuItem(QMenu& menu, const QString& text, unsigned command);
unsigned SystemMenuCommand(const QAction& action);

// What the window system does with a command that the window does not handle itself.
void DefaultSystemCommand(QWidget& window, unsigned command);

// The About item of the main window's window menu: a separator and "&About Zelmora..."
// (IDS_ABOUTBOX) with the command IDM_ABOUTBOX; nothing when that string is empty.
void AddAboutItem(QMenu& systemMenu);

// The window system keeps the low four bits of a window-menu command for itself.
constexpr bool IsAboutCommand(unsigned command) {
    return (command & 0xFFF0) == IDM_ABOUTBOX;
}
