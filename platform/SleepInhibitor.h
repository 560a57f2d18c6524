// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Asks the desktop not to suspend the computer or idle while it lives: through the desktop
// portal on the session bus, or else logind on the system bus. Construct it on a thread with a
// running Qt event loop (the UI thread): the calls are asynchronous and their answers come on
// that loop, so neither constructing nor destroying waits for a bus. Destroying releases what
// was granted, also when the answer comes only later. With no bus nothing is held, and nothing
// fails.
class SleepInhibitor {
public:
    enum class Hold { Asking, Portal, Logind, Nothing };

    explicit SleepInhibitor(const std::string& reason = "Recording");
    ~SleepInhibitor();

    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Who holds the desktop awake for us, as far as the answers have come.
    Hold hold() const;

private:
    class Request;
    Request* m_request;  // outlives us until the bus has answered and the hold is released
};
