// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The command line, read before any window or sound connection exists, so that --help and
// --version answer on a machine without a display or a sound server. Qt's own options (-platform,
// -style, -session and the like) pass through to the application object.
//
// What the command line asks of a run that starts.
struct StartOptions {
    bool offline = false;  // --offline: the information page is the window's own, fetched nowhere
};

// Returns the exit status when the command line has been answered (help, version) or refused
// (an unknown option or an argument: status 2, with the reason on standard error); nothing when
// the program is to start, with what it asks of the run in `start` where given.
std::optional<int> AnswerCommandLine(int argc, char** argv, StartOptions* start = nullptr);
