#pragma once

class CZelmoraDlg;
class Recorder;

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

// How the desktop's scale reaches the windows; called before the application object exists.
// A fractional scale (a desktop font of 144 dpi is 1.5) is taken down to a whole device-pixel
// ratio and the rest goes to the fonts, which the dialogs are laid out from: at a ratio of 1.5,
// one-pixel frames fall between device pixels and the info view's border is painted over.
void SetDesktopScaling();
