// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

// Whether a steady tone runs through a sound, judged window by window (100 ms each), and what
// each window without it holds instead. A frequency estimate over the whole sound cannot tell a
// short dropout of the feed from a recording of something else; this says which, and where.
struct ToneWindow {
    enum class Holds {
        Silence,     // a stretch of it is silent, the rest is the tone: the sound stopped a while
        OtherSound,  // much of its energy lies elsewhere than the tone: noise, garbage, another
                     // tone
    };
    double at = 0;  // where it starts, in seconds from the start of what was judged
    Holds holds = Holds::Silence;
    double toneShare = 0;  // of its energy, the share at the tone's frequency
    double quietMs = 0;    // its longest silent stretch
    double level = 0;      // its root mean square, full scale 1
};

struct TonePresence {
    size_t windows = 0;                 // judged
    std::vector<ToneWindow> withoutIt;  // in order

    bool throughout() const { return windows > 0 && withoutIt.empty(); }
};

// For gtest's messages: every window without the tone, with what it holds.
std::ostream& operator<<(std::ostream& out, const TonePresence& presence);

// Judges one channel of interleaved 16-bit samples, frames [first, last), in whole windows from
// `first` on (a last, shorter window is left out).
TonePresence FindTone(const int16_t* samples, size_t channels, size_t first, size_t last,
                      double framesPerSecond, double frequency);
