/*
 * Ends a recording from outside the Stop press, either at process exit or after a failure, by
 * setting a flag and then waking the worker.
 */
#include "RecorderState.h"

#include "MainWindowAccess.h"
#include "Recorder.h"

RecorderState::~RecorderState() {
    // A recording the window did not finish still closes its file before the process ends.
    if (worker.joinable()) {
        // The flag changes first, then the mutex is taken and released: a worker that checks the
        // flag under `wakeMutex` is then either already waiting or sees the change, so the wake-up
        // is not lost.
        bRecording = false;
        { std::lock_guard lock(wakeMutex); }
        wake.notify_all();
        worker.join();
    }
}

RecorderState& Recorder() {
    static RecorderState state;
    return state;
}

void EndRecordingOnItsOwn() {
    RecorderState& s = Recorder();
    // Only the first caller passes, so one recording posts one stop.
    if (s.ended.exchange(true)) {
        return;
    }
    { std::lock_guard lock(s.wakeMutex); }
    s.wake.notify_all();
    const uint64_t serial = s.serial;
    PostToMainWindow([serial](MainWindowControls&) {
        const RecorderState& state = Recorder();
        // By the time this runs, Stop may have been pressed or another recording begun; either
        // makes it do nothing.
        if (state.serial == serial && state.bRecording) {
            OnRecordStop();
        }
    });
}
