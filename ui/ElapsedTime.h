// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A stretch of time as the player and the recording's status show it: "1:23", and past an hour
// "1:02:03"; whole seconds, rounded down, never below zero.
QString FormatElapsed(double seconds);
