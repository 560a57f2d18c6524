// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a fresh player starts with. Volume and mute follow the user from then on, URL follows
// put_URL; the rest stay as they are.
struct PlayerSettings {
    QString URL;
    double rate = 1.0;
    int volume = 50;  // percent, on the perceived-loudness scale of the volume slider
    bool mute = false;
    bool autoStart = true;  // a loaded file starts playing at once
    int playCount = 1;
    bool enableErrorDialogs = false;  // a file that cannot play shows in the status, never a dialog
};
