// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// A small file, under the user's state folder, that names the take being recorded while its
// file is open. It is removed once the take's file is closed; one left behind tells the next
// start that a take was cut short (a crash, kill -9, a power cut) and where its sound is.
struct TakeState {
    QString path;          // the take's file
    uint32_t bitrate = 0;  // kbit/s, from which its length follows
};

// $XDG_STATE_HOME/zelmora/recording, or ~/.local/state/zelmora/recording.
QString TakeStateFilePath();
// Written whole (replaced by rename) or not at all; false when it could not be written.
bool WriteTakeState(const TakeState& state);
void RemoveTakeState();
// The state file's take, if one is there and makes sense; a file larger than a path can make
// is not read.
std::optional<TakeState> ReadTakeState();
