#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CaptureDevice.h"

// The one recorder of the process, shared by the user-interface thread (OnRecordStop), the
// recording worker (RecordThreadProc) and the capture device's notification thread
// (WaveInProc).
struct RecorderState {
    ~RecorderState();

    // From the Record press to the Stop press (or the recording's own end).
    std::atomic<bool> bRecording = false;
    // A worker runs: set by OnRecordStop before it starts one, cleared by the worker once the
    // device, the encoder stream and the file are closed.
    std::atomic<bool> hWorkerThread = false;
    // Joined by the user-interface thread only.
    std::thread worker;
    // Counts recordings, so that a request to end one on its own cannot end a later one.
    std::atomic<uint64_t> serial = 0;
    // The recording ended on its own (a failure): the worker closes at once.
    std::atomic<bool> ended = false;

    // The worker's waits, which a Stop press or the recording's own end cut short.
    std::mutex wakeMutex;
    std::condition_variable wake;

    // Held for the whole of each buffer's handling and while the device is declared closed:
    // after CloseCaptureDevice no notification touches the encoder stream or the file.
    std::mutex hMutex;
    bool capturing = false;    // under hMutex: handed-back buffers are encoded
    bool writeFailed = false;  // under hMutex: told once
    // Under hMutex while a recording runs: what to tell the user when it ends.
    QStringList problems;
    std::atomic<uint64_t> framesLost = 0;

    // The worker's; read by the user-interface thread after joining it.
    QString outputPath;
    CaptureSystem* captureSystem = nullptr;  // set while idle
    std::unique_ptr<CaptureDevice> hWaveIn;
    CaptureFormat waveFormat;
    std::array<CaptureBuffer, 3> waveHeaders{};
    std::array<std::vector<char>, 3> buffers;
};

RecorderState& Recorder();

// The worker's thread procedure.
void RecordThreadProc();
// On the worker.
void OpenCaptureDevice();
void CloseCaptureDevice();
// On the device's notification thread.
void WaveInProc(CaptureDevice* device, CaptureMessage message, uintptr_t instance, uintptr_t param1,
                uintptr_t param2);
void OnCaptureBufferDone(CaptureDevice& device, CaptureBuffer& header);

// From the worker or the notification thread, after adding the reason to `problems`: the
// worker closes at once and the user-interface thread stops the recording as if Stop had been
// pressed.
void EndRecordingOnItsOwn();
