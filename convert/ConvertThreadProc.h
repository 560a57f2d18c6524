#pragma once

#include "ConversionJob.h"

// The conversion worker, one thread per conversion. It owns its job. It titles the main window
// "Saving...", disables all its controls, Record/Stop too, runs the conversion, restores the
// title and the controls, then shows the outcome in a message box that no window owns, so
// the main window stays usable. It reaches the window only through MainWindowAccess.h.
void ConvertThreadProc(ConversionJob job);
