// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Identifiers of the program's resources: dialog templates, the icon, strings and the
// commands of its own on the window menu.
enum ResourceId : int {
    IDD_ABOUTBOX = 100,
    IDS_ABOUTBOX = 101,
    IDD_ZELMORA_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDD_OPTIONS = 130,
    IDD_STOP_AFTER = 131,
};

// The window-menu commands of the program's own items. The low four bits of a window-menu
// command belong to the window system, so handlers compare commands with those bits masked off.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned IDM_CONVERT_SAVE = 0x0020;
inline constexpr unsigned IDM_CONVERT_OPTIONS = 0x0030;
inline constexpr unsigned IDM_STOP_CONVERSION = 0x0040;
inline constexpr unsigned IDM_PAUSE_RESUME = 0x0050;
inline constexpr unsigned IDM_STOP_AFTER = 0x0060;
inline constexpr unsigned IDM_COMPUTER_SOUND = 0x0070;
