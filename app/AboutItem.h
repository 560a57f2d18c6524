#pragma once

#include "ResourceIds.h"

class QMenu;

// The About item of the main window's window menu.

// Appends a separator and "&About Zelmora..." (IDS_ABOUTBOX) with the command IDM_ABOUTBOX;
// nothing when that string is empty.
void AddAboutItem(QMenu& systemMenu);

// The window system keeps the low four bits of a window-menu command for itself.
constexpr bool IsAboutCommand(unsigned command) {
    return (command & 0xFFF0) == IDM_ABOUTBOX;
}
