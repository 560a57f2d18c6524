#pragma once

class CZelmoraDlg;
class Recorder;

// The application: starts Qt, runs the main window modally, and ends when the window ends,
// whatever its result. It owns the capture system, the window and the recorder, in an order
// that ends the recorder's worker before anything it uses.
class CZelmoraApp {
public:
    // Runs the whole program; returns the process's exit status.
    int InitInstance(int& argc, char** argv);
};

extern CZelmoraApp theApp;

// Connects the window's intents: Record, Stop and the window's end to `recorder`; About to the
// About box; the conversion commands to the converter, whose Options dialog it makes, hidden
// and owned by the window.
void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder);
