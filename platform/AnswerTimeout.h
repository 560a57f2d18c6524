// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// How long a service of the desktop (the sound server, the session bus) is waited for before it
// counts as not answering: long enough for a busy one, short enough that a frozen one does not
// freeze the caller.
inline constexpr std::chrono::milliseconds kAnswerTimeout{5000};
