#pragma once

// The application: starts Qt, runs the main window modally, and ends when the window ends,
// whatever its result.
class CZelmoraApp {
public:
    // Runs the whole program; returns the process's exit status.
    int InitInstance(int& argc, char** argv);
};

extern CZelmoraApp theApp;
