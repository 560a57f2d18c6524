#pragma once

// Enables or disables the main window's controls, from any thread: "Browse...", "Home Page",
// "Help", the two conversion buttons, Record/Stop unless keepRecordButton, then the input
// source and bitrate lists, in that order. The output path, the player and the information
// page are never touched. The change is queued to the user-interface thread and does not wait,
// so a later call from any thread is the one that holds.
void EnableMainControls(bool enable, bool keepRecordButton);
