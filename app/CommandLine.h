// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The command line, read before any window or sound connection exists, so that --help and
// --version answer on a machine without a display or a sound server. Qt's own options (-platform,
// -style, -session and the like) pass through to the application object.
//
// Returns the exit status when the command line has been answered (help, version) or refused
// (an unknown option or an argument: status 2, with the reason on standard error); nothing when
// the program is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv);
