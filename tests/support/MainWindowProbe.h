// SPDX-License-Identifier: GPL-3.0-or-later
// Reaches the main window's controls by their object names, as a user's tools would, rather
// than by resource id through the window.
#pragma once

#include <QComboBox>
#include <QWidget>

#include "ControlIds.h"
#include "DialogControls.h"
#include "InputSourceList.h"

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

// Puts text in a field or on a button; selects a list's entry with exactly that text.
inline void SetWindowControlText(const QWidget& window, const char* name, const QString& text) {
    SetControlText(WindowControl(window, name), text);
}

// The stable name of the input the list has selected; empty with none.
inline QString WindowSourceName(const QWidget& window) {
    const auto* list = WindowControl<QComboBox>(window, "inputSource");
    return list ? list->currentData(InputSourceList::kNameRole).toString() : QString();
}

// The control that the window's template places with this id, found by the object name the
// window gives it: for the tests that walk the template itself. nullptr for an id the template
// does not name.
inline QWidget* TemplateControl(const QWidget& window, int id) {
    static constexpr struct {
        int id;
        const char* name;
    } kNames[] = {
        {IDOK, "recordStop"},
        {IDC_INPUT_SOURCE, "inputSource"},
        {IDC_BITRATE, "bitrate"},
        {IDC_OUTPUT_PATH, "outputPath"},
        {IDC_BROWSE, "browse"},
        {IDC_HOME_PAGE, "homePage"},
        {IDC_HELP_BUTTON, "help"},
        {IDC_CONVERT_SAVE, "convertAndSave"},
        {IDC_CONVERT_OPTIONS, "convertOptions"},
        {IDC_PLAYER, "player"},
        {IDC_INFO_PAGE, "infoPage"},
    };
    for (const auto& named : kNames) {
        if (named.id == id) {
            return WindowControl(window, named.name);
        }
    }
    return nullptr;
}
