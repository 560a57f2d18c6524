#pragma once

class CaptureSystem;

// The Record/Stop command. All three calls run on the user-interface thread; the main window
// must be registered with SetMainWindow (MainWindowAccess.h).

// The main window's initialisation calls this as its last step, before the window takes any
// input: recordings open their devices from `captureSystem`, the one the input-source list was
// filled from. It must outlive every recording (FinishRecording ends one).
void InitRecorder(CaptureSystem* captureSystem);

// The click on Record/Stop (IDOK): a caption of exactly "Record" starts a recording, any other
// stops it. Stop returns once the file is complete and has been handed to the player.
void OnRecordStop();

// The main window's close calls this first: a running recording is stopped and its file
// completed (without handing it to the player); with none running it does nothing.
void FinishRecording();
