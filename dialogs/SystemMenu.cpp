// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include "StringTable.h"

QMenu* CreateSystemMenu(QWidget& window) {
    auto* menu = new QMenu(&window);
    AppendSystemMenuItem(*menu, QCoreApplication::translate("SystemMenu", "Mi&nimize"),
                         SC_MINIMIZE);
    AppendSystemMenuItem(*menu, QCoreApplication::translate("SystemMenu", "&Close"), SC_CLOSE);
    return menu;
}

void AppendSystemMenuItem(QMenu& menu, const QString& text, unsigned command) {
    // The menu owns the new action; the command travels in its data, where SystemMenuCommand reads
    // it back.
    menu.addAction(text)->setData(command);
}

// An action without a stored command yields 0, which DefaultSystemCommand ignores.
unsigned SystemMenuCommand(const QAction& action) {
    return action.data().toUInt();
}

// Masking lets 0xF063 act as SC_CLOSE, 0xF060. Commands not listed here, including those a program
// appended, do nothing.
void DefaultSystemCommand(QWidget& window, unsigned command) {
    // The window system, too, reads only the upper bits of its own commands.
    switch (command & 0xFFF0) {
        case SC_MINIMIZE:
            window.showMinimized();
            break;
        case SC_CLOSE:
            // close() sends a close event first, so the window can still refuse.
            window.close();
            break;
        default:
            break;
    }
}

void AddAboutItem(QMenu& systemMenu) {
    const std::string_view text = LoadResourceString(IDS_ABOUTBOX);
    // Checked before the separator is added, so an empty string leaves no stray line at the menu's
    // end.
    if (text.empty()) {
        return;
    }
    systemMenu.addSeparator();
    // The copy supplies the terminating null that translate needs; the source text itself is the
    // lookup key.
    const QByteArray key(text.data(), static_cast<qsizetype>(text.size()));
    AppendSystemMenuItem(systemMenu, QCoreApplication::translate("StringTable", key.constData()),
                         IDM_ABOUTBOX);
}
