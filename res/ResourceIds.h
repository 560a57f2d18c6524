#pragma once

// Identifiers of the program's resources: dialog templates, the icon, strings and the one
// command of its own on the window menu.
enum ResourceId : int {
    IDD_ABOUTBOX = 100,
    IDS_ABOUTBOX = 101,
    IDD_ZELMORA_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDD_OPTIONS = 130,
};

// The window-menu command of the About item. The low four bits of a window-menu command belong
// to the window system, so handlers compare commands with those bits masked off.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
