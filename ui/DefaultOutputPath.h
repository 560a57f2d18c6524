#pragma once

#include <QString>

// Where a recording goes until the user browses for another file: Recording.mp3 in the user's
// music folder, or in the home folder when there is no music folder.
QString DefaultOutputPath();
