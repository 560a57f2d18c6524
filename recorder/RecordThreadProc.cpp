/*
 * Runs one recording on its own thread: reads the settings from the window, opens the encoder
 * stream, then captures until a stop or the recording's own end. Everything is closed here before
 * hWorkerThread drops, which is what StopRecording waits for. Failures are gathered in s.problems
 * for it to show.
 */
#include <chrono>

#include "BitrateText.h"
#include "ControlIds.h"
#include "EnableMainControls.h"
#include "EncoderBinding.h"
#include "MainWindowAccess.h"
#include "RecorderMessages.h"
#include "RecorderState.h"

namespace {

QString ReadControlText(int id) {
    return CallMainWindow([id](MainWindowControls& w) { return w.controlText(id); });
}

// Returns at the Stop press or at the recording's own end; checks every 100 ms as well.
void WaitForStop(RecorderState& s) {
    std::unique_lock lock(s.wakeMutex);
    // Both flags are tested again after each wake, so a spurious one does not end the recording.
    while (s.bRecording && !s.ended) {
        s.wake.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void AddProblem(RecorderState& s, const QString& problem) {
    std::lock_guard lock(s.hMutex);
    s.problems.push_back(problem);
}

}  // namespace

void RecordThreadProc() {
    RecorderState& s = Recorder();
    EnableMainControls(false, true);
    const uint32_t bitrate = ScanBitrate(ReadControlText(IDC_BITRATE));
    s.outputPath = ReadControlText(IDC_OUTPUT_PATH);

    const EncoderResult opened = OpenEncoderStream(bitrate, s.outputPath);
    if (opened.ok()) {
        OpenCaptureDevice();
        // Without a device there is nothing to wait for, and the run goes straight on to closing.
        if (s.hWaveIn) {
            s.hWaveIn->start();
            WaitForStop(s);
        }
        CloseCaptureDevice();
    } else {
        AddProblem(s, EncoderOpenProblem(opened, s.outputPath));
        EndRecordingOnItsOwn();
    }

    const EncoderResult closed = CloseEncoderStream();
    if (!closed.ok()) {
        std::lock_guard lock(s.hMutex);
        // One message per recording for failed writes: a failure already noted also makes the
        // close fail. Test and push share one lock, so AddProblem, which takes hMutex itself, is
        // not used.
        if (!s.writeFailed) {
            s.writeFailed = true;
            s.problems.push_back(WriteFailedProblem(closed.reason, s.outputPath));
        }
    }

    // Before the controls are enabled again: the user-interface thread may be waiting for it.
    s.hWorkerThread = false;
    WakeMainWindowWaiter();
    EnableMainControls(true, true);
}
