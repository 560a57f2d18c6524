// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelmoraApp.h"

int main(int argc, char* argv[]) {
    // QApplication keeps a reference to argc, so main's own variable, which outlives it, is passed
    // down.
    return theApp.InitInstance(argc, argv);
}
