// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The command line, read before any window or sound connection exists, so that --help and
// --version answer on a machine without a display or a sound server. Qt's own options (-platform,
// -style, -session and the like) pass through to the application object.
//
// The commands for a running program (--record, --stop, --pause, --resume, --toggle,
// --status) go to it over the session bus, and so does a plain start, which shows the running
// window instead of opening a second one.
//
// What the command line asks of a run that starts.
struct StartOptions {
    bool offline = false;  // --offline: the information page is the window's own, fetched nowhere
    bool recordAtOnce = false;  // --record, --toggle: the window records as it opens
};

// Returns the exit status when the command line has been answered (help, version, a command
// the running program carried out: 0) or refused (an unknown option or an argument, a command
// the running program refused or one with none running: status 2, with the reason on standard
// error); nothing when the program is to start, with what it asks of the run in `start` where
// given.
std::optional<int> AnswerCommandLine(int argc, char** argv, StartOptions* start = nullptr);

// Hands the start over to a program that holds the bus name meanwhile: it shows its window, or
// records for --record and --toggle. The exit status, as above.
int HandOverStart(bool recordAtOnce);
