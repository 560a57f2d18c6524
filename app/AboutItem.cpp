/*
 * Puts the About entry at the end of a window menu, or leaves the menu untouched when its text
 * resource is empty.
 */
#include "AboutItem.h"

#include <QMenu>

#include "StringTable.h"
#include "SystemMenu.h"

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
