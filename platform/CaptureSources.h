// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// The sound server's sources as they come and go, for a list the user picks from.

struct CaptureSource {
    std::string name;         // the server's stable name: keep a choice by it, not by position
    std::string description;  // what the user reads
};

struct CaptureSourceEvent {
    enum class Kind {
        Added,    // a source appeared (at the start of a watch: each one already there)
        Removed,  // a source went away
        Changed,  // a source's description changed
        Ended,    // the server went away: every source was reported removed before this
    };
    Kind kind = Kind::Added;
    CaptureSource source;  // Added, Removed, Changed
    std::string reason;    // Ended
};

// Called on a thread of the watch's own, one event at a time and in order, never on the sound
// server's thread: it may take its time. To reach the UI thread, post from here (PostBox).
using CaptureSourceListener = std::function<void(const CaptureSourceEvent&)>;

// Watches while it lives. Destroying it waits for a call of the listener in progress; no call
// begins after that, and events not yet delivered are dropped.
class CaptureSourceWatch {
public:
    virtual ~CaptureSourceWatch() = default;
    // From any thread: the watch has ended on its own (the server went away, or never
    // answered), before its last call of the listener; a new one is needed to go on watching.
    virtual bool ended() const { return false; }
};
