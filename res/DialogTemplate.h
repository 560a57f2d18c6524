// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A dialog template as data: the window and its controls in dialog units, in template order
// (which is also the tab order), and the list entries that fill its drop-down lists. The
// template builder in dialogs/ lays these out at run time; the tables themselves need no Qt.

#include <cstdint>
#include <span>
#include <string_view>

#include "TranslatableText.h"

enum class ControlKind {
    PushButton,
    ComboBox,
    Edit,
    Static,
    GroupBox,
    Hosted,  // a widget of the program's own, made by the dialog (the player, the info view)
};

// Control styles. A control without Visible is created hidden.
enum ControlStyle : std::uint32_t {
    Visible = 1u << 0,
    TabStop = 1u << 1,
    Group = 1u << 2,
    DefaultButton = 1u << 3,
    ReadOnly = 1u << 4,
    AutoHScroll = 1u << 5,
    Border = 1u << 6,
    DropDownList = 1u << 7,
    Sorted = 1u << 8,
    VScroll = 1u << 9,
    LeftText = 1u << 10,
};

// Window styles. Every dialog has a fixed size and uses the desktop's standard interface font.
enum DialogStyle : std::uint32_t {
    Caption = 1u << 0,
    SystemMenu = 1u << 1,  // a close box, and the window's own menu
    MinimizeBox = 1u << 2,
    AppWindow = 1u << 3,  // a top-level window with its own taskbar entry
};

// Controls without an id of their own (labels, group boxes) share this one.
inline constexpr int kNoControlId = -1;

struct ControlTemplate {
    int id = kNoControlId;
    ControlKind kind = ControlKind::Static;
    std::string_view text;  // UTF-8
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;  // for a drop-down list: the height with its list dropped
    std::uint32_t style = 0;
};

// Initialisation data: an entry added to a drop-down list when the dialog is built.
struct ListEntry {
    int controlId = kNoControlId;
    std::string_view text;  // UTF-8
};

struct DialogTemplate {
    int id = 0;
    std::string_view caption;  // UTF-8
    int cx = 0;                // client area, in dialog units
    int cy = 0;
    std::uint32_t style = 0;
    std::span<const ControlTemplate> controls;
    std::span<const ListEntry> listEntries;
    // The translation context of the caption and the control texts, the template's name; none:
    // the texts are shown as they stand. List entries are values (bitrates, formats), never
    // translated.
    const char* translationContext = nullptr;
};
