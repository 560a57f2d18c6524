#pragma once

class MainWindowControls;
class QWidget;

// The main window's Convert and Save command, on the user-interface thread. `window` is the
// main window, owner of the save dialog; `controls` is the same window as the converter sees
// it. Checks that the recording (the output path) exists, asks for the target, refuses the
// recording itself as target, deletes the target, empties the player and starts the
// conversion worker with the stored ConvertSettings. Returns without waiting for it.
void OnConvertAndSave(QWidget& window, MainWindowControls& controls);
