// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PulseCaptureSystem.h"
#include "Recorder.h"
#include "ZelmoraConfig.h"
#include "ZelmoraDlg.h"

// The application: reads the command line, starts Qt, runs the main window modally, and ends
// when the window ends, whatever its result. It owns the capture system, the window and the
// recorder, in an order that ends the recorder's worker before anything it uses.
class CZelmoraApp {
public:
    // Runs the whole program; returns the process's exit status.
    int InitInstance(int& argc, char** argv);
};

extern CZelmoraApp theApp;

// Connects the window's intents: Record, Stop and the window's end to `recorder`, About to the
// About box.
void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder);

// What one run of the program owns. Destroyed in reverse: the recorder, whose worker uses the
// capture system and tells the window, ends first.
struct Session {
    PulseCaptureSystem captureSystem;
    CZelmoraDlg window{captureSystem, QStringLiteral(ZELMORA_INFO_URL)};
    Recorder recorder{captureSystem, window};
};

// Runs the session's window modally, its intents connected, until it ends; returns the exit
// status. SIGTERM, SIGINT and SIGHUP and the session manager's end of the session end the
// window as its close box does, without a question, and the status is the usual 0: the
// program has quit cleanly, its recording complete, as the desktop asked. After a signal the
// process ends within TerminationSignals::kEndBound, once the take's file is complete, whatever
// the sound server does.
int RunSession(Session& session);

// How the desktop's scale reaches the windows; called before the application object exists.
// A fractional scale (a desktop font of 144 dpi is 1.5) is taken down to a whole device-pixel
// ratio and the rest goes to the fonts, which the dialogs are laid out from: at a ratio of 1.5,
// one-pixel frames fall between device pixels and the info view's border is painted over.
void SetDesktopScaling();
