/*
 * Turns presses of one button into the start and stop of a recording, with the button's caption as
 * the switch between them. Starting resets the shared state and launches RecordThreadProc;
 * stopping signals that worker, serves its window calls until it is done, joins it and then shows
 * the problems it gathered. FinishRecording takes the same path without handing the file to the
 * player.
 */
#include <QString>
#include <system_error>

#include "ControlIds.h"
#include "MainWindowAccess.h"
#include "Recorder.h"
#include "RecorderMessages.h"
#include "RecorderState.h"

namespace {

const QString kRecordCaption = "Record";
const QString kStopCaption = "Stop";

void SetRecordCaption(const QString& caption) {
    CallMainWindow([&caption](MainWindowControls& w) { w.setControlText(IDOK, caption); });
}

void StartRecording() {
    RecorderState& s = Recorder();
    CallMainWindow([](MainWindowControls& w) { w.putPlayerUrl(QString()); });
    s.serial++;
    s.ended = false;
    s.framesLost = 0;
    s.problems.clear();
    s.writeFailed = false;
    s.outputPath.clear();
    s.bRecording = true;
    SetRecordCaption(kStopCaption);
    // Set before the thread exists: a worker that finished quickly would otherwise clear it first,
    // and the stop would then wait for a flag that stays true.
    s.hWorkerThread = true;
    try {
        s.worker = std::thread(RecordThreadProc);
    } catch (const std::system_error& error) {
        s.hWorkerThread = false;
        s.bRecording = false;
        SetRecordCaption(kRecordCaption);
        const QString problem = WorkerNotStartedProblem(error.what());
        CallMainWindow([&problem](MainWindowControls& w) { w.showMessage(problem); });
    }
}

void StopRecording(bool handToPlayer) {
    RecorderState& s = Recorder();
    // The worker tests bRecording under wakeMutex. Taking that mutex once after the change means
    // the worker either sees it or is already waiting, so the notification is not lost in between.
    s.bRecording = false;
    { std::lock_guard lock(s.wakeMutex); }
    s.wake.notify_all();
    const bool workerRan = s.worker.joinable();
    if (workerRan) {
        // Keeps serving the worker's calls to the window until it has closed everything.
        ServeMainWindowCallsUntil([&s] { return !s.hWorkerThread; });
        // Needed before the next start, since assigning to a std::thread that is still joinable
        // terminates the program.
        s.worker.join();
    }
    SetRecordCaption(kRecordCaption);

    QStringList problems = s.problems;
    if (s.framesLost > 0) {
        problems.push_back(FramesLostProblem(s.framesLost, s.waveFormat.samplesPerSec));
    }
    s.problems.clear();
    // The path the worker read at its start, so that text typed since then does not redirect the
    // player.
    const QString path = workerRan ? s.outputPath : CallMainWindow([](MainWindowControls& w) {
        return w.controlText(IDC_OUTPUT_PATH);
    });
    CallMainWindow([&](MainWindowControls& w) {
        if (handToPlayer) {
            w.putPlayerUrl(path);
        }
        if (!problems.isEmpty()) {
            w.showMessage(problems.join("\n\n"));
        }
    });
}

}  // namespace

void InitRecorder(CaptureSystem* captureSystem) {
    Recorder().captureSystem = captureSystem;
}

void OnRecordStop() {
    const QString caption =
        CallMainWindow([](MainWindowControls& w) { return w.controlText(IDOK); });
    if (caption == kRecordCaption) {
        StartRecording();
    } else {
        StopRecording(true);
    }
}

void FinishRecording() {
    const RecorderState& s = Recorder();
    // A worker that has returned stays joinable until it is joined, so bRecording alone would not
    // tell.
    if (s.bRecording || s.worker.joinable()) {
        StopRecording(false);
    }
}
