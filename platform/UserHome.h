// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// With HOME unset or empty, sets it to the user's home folder from the password database, as
// GLib's programs find it, so that every folder Qt derives from it (the music folder, the
// settings, the file dialog's places) is the user's and not the root folder. Called before any
// other thread runs: it changes the environment. Leaves HOME as it is when it is set, and when
// the database has no home for the user.
void TakeHomeFromPasswordDatabase();
