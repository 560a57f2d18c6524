#pragma once

#include <functional>

#include "MainWindowControls.h"

// For the converter alone, until its worker posts to the window through an invocation of its
// own: the recorder no longer uses it.
//
// The application registers its main window on the user-interface thread and takes it back
// before the window goes:
//     SetMainWindow(&dialog);  ...  SetMainWindow(nullptr);
// Any thread then posts to it:
//     PostToMainWindow([](MainWindowControls& w) { w.setTitle("Saving..."); });
// The call runs later on the user-interface thread, in the order posted, and never waits; a
// call posted with no window registered, or still pending when the window is taken back, is
// dropped.

// On the user-interface thread only.
void SetMainWindow(MainWindowControls* window);

void PostToMainWindow(std::function<void(MainWindowControls&)> call);
