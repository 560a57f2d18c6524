// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where a recording goes until the user browses for another file: in the user's music folder,
// or in the home folder when there is no music folder, the first of Recording.mp3,
// Recording 2.mp3, Recording 3.mp3, ... that does not exist, so that pressing Record after a
// start never replaces an earlier take. The name is the translation's ("Aufnahme.mp3").
QString DefaultOutputPath();
// The name a recording is proposed under, without its extension: "Recording", translated.
QString DefaultRecordingName();
