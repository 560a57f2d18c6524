// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "OutputClaim.h"

// Everything one recording needs, gathered on the user-interface thread at the Record press
// and handed whole to the recorder, which reads nothing else.
struct RecordingJob {
    uint32_t bitrate = 128;  // kbit/s
    QString path;            // the MP3 file: created, or replaced once the sound comes
    std::string source;      // the selected input's stable name; empty: the server's default
    OutputClaim claim = OutputClaim::NewFile;  // what the take may do with what is at `path`
    // The computer's sound (the default output's monitor) mixed with the source.
    bool withComputerSound = false;
};
