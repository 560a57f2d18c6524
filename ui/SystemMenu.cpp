/*
 * Builds a window menu whose items carry their command number as action data; SystemMenuCommand
 * reads it back, and DefaultSystemCommand carries out minimize and close. The window owns the
 * menu.
 */
#include "SystemMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QMenu* CreateSystemMenu(QWidget& window) {
    auto* menu = new QMenu(&window);
    AppendSystemMenuItem(*menu, QObject::tr("Mi&nimize"), SC_MINIMIZE);
    AppendSystemMenuItem(*menu, QObject::tr("&Close"), SC_CLOSE);
    return menu;
}

void AppendSystemMenuItem(QMenu& menu, const QString& text, unsigned command) {
    menu.addAction(text)->setData(command);
}

unsigned SystemMenuCommand(const QAction& action) {
    return action.data().toUInt();
}

// Commands differing only in their lowest four bits act alike; unknown ones do nothing.
void DefaultSystemCommand(QWidget& window, unsigned command) {
    // The window system, too, reads only the upper bits of its own commands.
    switch (command & 0xFFF0) {
        case SC_MINIMIZE:
            window.showMinimized();
            break;
        case SC_CLOSE:
            window.close();
            break;
        default:
            break;
    }
}
