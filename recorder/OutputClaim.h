// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a take may do with what stands at its path.
enum class OutputClaim {
    // A name the program chose: the take creates a file of its own there (O_CREAT|O_EXCL,
    // which follows no link), or at the next free name when anything stands there already.
    NewFile,
    // A name the user chose with Browse where nothing stood: as NewFile, but a link put there
    // since is refused instead of passed by.
    ChosenName,
    // A file the user chose with Browse and agreed there to replace: opened as chosen, and
    // refused if it has become a link since.
    Replace,
};
