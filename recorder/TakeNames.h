// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The names takes are given: a take never goes where anything stands already, so each one
// gets the next of "<stem>.<suffix>", "<stem> 2.<suffix>", "<stem> 3.<suffix>", ...

// Anything stands at `path`: a file, a folder, a link (a dangling one too).
bool NameTaken(const QString& path);

// The first name after `path` in its folder that nothing stands at, its stem numbered on from
// the number `path` carries: "Recording.mp3" gives "Recording 2.mp3" (or "Recording 3.mp3" if
// that is taken too), "Recording 2.mp3" gives "Recording 3.mp3". Bounded: after 9999 tries
// the last one, taken or not.
QString NextFreeName(const QString& path);

// `fileName` in `folder` if nothing stands there, else the next free name after it.
QString FirstFreeName(const QString& folder, const QString& fileName);

// Where takes go unless the user chose a folder: the user's music folder, or the home folder
// when there is no music folder.
QString MusicFolder();
