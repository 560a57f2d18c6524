// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and the session it runs: what one run of the program owns and wires.
#pragma once

#include <functional>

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

// Where the takes are played: the window's player (PlayerOf), or what a test puts in its place.
struct TakePlayer {
    std::function<void(const QString&)> play;  // the empty path lets go of the file it holds
    std::function<void()> prepare;             // make what playing needs, while the server answers
};
TakePlayer PlayerOf(CZelmoraDlg& window);

// Connects the window's intents: Record, Stop and the window's end to `recorder`, About to the
// About box; and what the recorder emits to the window and to `player`. The player lets go of
// its file before a Record reaches the recorder, which may empty that file. A recording's
// problems are shown once ended() has returned, never inside the recorder's call; at the
// window's end, once the recorder has finished the take, or on the error output while the
// session ends.
void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder, TakePlayer player);
void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder);

// What one run of the program owns. Destroyed in reverse: the recorder, whose worker uses the
// capture system and posts to this thread, ends first.
struct Session {
    PulseCaptureSystem captureSystem;
    CZelmoraDlg window{captureSystem, QStringLiteral(ZELMORA_INFO_URL)};
    Recorder recorder{captureSystem};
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
