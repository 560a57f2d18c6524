// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and the session it runs: what one run of the program owns and wires.
#pragma once

#include <functional>
#include <memory>

#include "CommandLine.h"
#include "ConvertOptions.h"
#include "Converter.h"
#include "PulseCaptureSystem.h"
#include "Recorder.h"
#include "RemoteControl.h"
#include "TakeStateFile.h"
#include "ZelmoraConfig.h"
#include "ZelmoraDlg.h"

// The application: reads the command line, starts Qt, runs the main window modally, and ends
// when the window ends, whatever its result. Its Session owns the capture system, the window,
// the conversion and the recorder, in an order that ends every worker before anything it uses.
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

// The conversion's part of a session: the settings the Options dialog chooses (as the last
// run left them, and kept for the next whenever OK confirms them), the dialog, over `window`
// and hidden until asked for, and the converter. Made after the window and destroyed before
// it; the converter's worker is stopped and joined first.
struct SessionConversion {
    explicit SessionConversion(CZelmoraDlg& window);
    ConversionSettings settings;
    std::unique_ptr<COptionsDialog> options;  // a child of the window, gone before it
    Converter converter;
};

// The session's end (logout, shutdown, a termination signal): the window ends at once, without
// a question. A recording is finished as at the close box; a conversion is stopped silently,
// its target left as it was; a recording's problems go to the error output.
using EndSession = std::function<void()>;

// Connects the window's intents: Record, Stop and the window's end to `recorder`, About to the
// About box, the conversion's commands to `conversion` where there is one; and what the
// recorder and the converter emit to the window and to `player`. The player lets go of its
// file before a Record reaches the recorder, which may empty that file. A recording's problems
// are shown once ended() has returned, never inside the recorder's call; at the window's end,
// once the recorder has finished the take, or on the error output while the session ends.
// The close question is decided here: while a recording runs, "A recording is running. Stop
// it and quit?" (a take being finished asks nothing: the window's end completes it); while a
// conversion runs, "A conversion is running. Stop it and quit?", and on Yes the window ends
// once the stopped converter has gone, so that no converter or half-written file outlives it;
// should the conversion end while that question is open, the question closes, unanswered, and
// the window stays with the conversion's end message.
// Returns the session's end.
EndSession ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder, TakePlayer player,
                             SessionConversion* conversion = nullptr);
EndSession ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder,
                             SessionConversion* conversion = nullptr);

// The commands from outside (RemoteControl.h) as the window's own: Record and Stop act as its
// button does, at once, whatever dialog is open over it; where the button would do nothing, or
// is disabled, the command is refused with the reason. Raise shows the window in front.
RemoteCommands RemoteCommandsFor(CZelmoraDlg& window, Recorder& recorder);
// The one place where Pause and Resume from outside reach the recorder: the reason they are
// refused, or nothing once done.
QString PauseOrResume(Recorder& recorder, bool resume);

// The take the last run left unfinished, told once at the next start: "The last recording was
// interrupted. What was recorded until then is in <path> (m:ss).", or that its file is missing.
// Read and removed from the state file (TakeStateFile.h); the take's own file is never touched.
struct InterruptedTake {
    QString message;
    QString folder;  // offered to open in the file manager; empty when the file is missing
};
std::optional<InterruptedTake> TakeInterruptedLastTime();
// The message, over the window, with a button that opens the take's folder.
void TellInterruptedTake(CZelmoraDlg& window, const InterruptedTake& take);

// What one run of the program owns. Destroyed in reverse: the recorder, whose worker uses the
// capture system and posts to this thread, ends first; then the converter, which it joins,
// and the Options dialog; the window last. The window's information page comes from
// infoAddress; an empty one contacts no server.
struct Session {
    explicit Session(const QString& infoAddress = QStringLiteral(ZELMORA_INFO_URL))
        : window(captureSystem, infoAddress) {}
    PulseCaptureSystem captureSystem;
    CZelmoraDlg window;
    SessionConversion conversion{window};
    Recorder recorder{captureSystem};
};

// Runs the session's window modally, its intents connected, until it ends; returns the exit
// status. SIGTERM, SIGINT and SIGHUP and the session manager's end of the session end the
// window as its close box does, without a question, and the status is the usual 0: the
// program has quit cleanly, its recording complete, as the desktop asked. After a signal the
// process ends within TerminationSignals::kEndBound, once the take's file is complete, whatever
// the sound server does.
//
// Once the window shows, the program answers on the session bus (RemoteControl.h): should
// another Zelmora hold the name by then, the window ends and the start is handed over to it
// (HandOverStart). With `recordAtOnce` the window then records at once, as a Record press.
// A take the last run left unfinished is told then too.
int RunSession(Session& session, bool recordAtOnce = false);

// Where the information page comes from: the build's address (ZELMORA_INFO_URL), or none, so
// that no connection is made, when the command line says --offline or the user's settings hold
// offline=true.
QString InfoPageAddress(const StartOptions& start);

// How the desktop's scale reaches the windows; called before the application object exists.
// A fractional scale (a desktop font of 144 dpi is 1.5) is taken down to a whole device-pixel
// ratio and the rest goes to the fonts, which the dialogs are laid out from: at a ratio of 1.5,
// one-pixel frames fall between device pixels and the info view's border is painted over.
void SetDesktopScaling();
