// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessEnd.h"
#include "ZelmoraApp.h"

int main(int argc, char* argv[]) {
    // InitInstance returns once the window, the recorder and the application object are gone;
    // the player's sound backend is not safe to tear down at exit (ProcessEnd.h).
    EndProcess(theApp.InitInstance(argc, argv));
}
