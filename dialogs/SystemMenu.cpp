#include "SystemMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "StringTable.h"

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

void AddAboutItem(QMenu& systemMenu) {
    const std::string_view text = LoadResourceString(IDS_ABOUTBOX);
    if (text.empty()) {
        return;
    }
    systemMenu.addSeparator();
    AppendSystemMenuItem(systemMenu,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                         IDM_ABOUTBOX);
}
