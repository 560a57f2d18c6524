// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Identifiers of the main window's controls: its template places them and the window finds them
// by these numbers, so they stay fixed. Everything outside the window finds them by the object
// names the window gives them.
enum ControlId : int {
    IDOK = 1,
    IDC_CONVERT_OPTIONS = 3,
    IDC_CONVERT_SAVE = 4,
    IDC_INPUT_SOURCE = 1000,
    IDC_OUTPUT_PATH = 1001,
    IDC_BROWSE = 1002,
    IDC_BITRATE = 1003,
    IDC_HOME_PAGE = 1004,
    IDC_HELP_BUTTON = 1006,
    IDC_PLAYER = 1008,
    IDC_INFO_PAGE = 1011,
};
