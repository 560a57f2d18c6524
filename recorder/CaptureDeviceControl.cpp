/*
 * Opens and closes the capture device and feeds what it records to the encoder, with all state in
 * the shared RecorderState. The device fills a set of buffers in turn and reports each through
 * WaveInProc; a full one is encoded to the file and queued again. The capturing flag, guarded by
 * hMutex, decides whether a report still counts: it is set before the device opens and cleared
 * after it has stopped. Failures are added to problems and end the recording.
 */
#include "EncoderBinding.h"
#include "MainWindowAccess.h"
#include "RecorderMessages.h"
#include "RecorderState.h"

void OpenCaptureDevice() {
    RecorderState& s = Recorder();
    s.waveFormat = CaptureFormat{};
    const int deviceNumber =
        CallMainWindow([](MainWindowControls& w) { return w.selectedDeviceNumber(); });
    // Before the device exists, so that a failure it reports at once is not missed.
    {
        std::lock_guard lock(s.hMutex);
        s.capturing = true;
    }
    std::string error = "no sound system";
    if (s.captureSystem != nullptr) {
        s.hWaveIn = s.captureSystem->open(deviceNumber, s.waveFormat, WaveInProc, 0, error);
    }
    if (!s.hWaveIn) {
        std::lock_guard lock(s.hMutex);
        s.capturing = false;
        s.problems.push_back(DeviceOpenProblem(error));
        // Called with hMutex held, here and in the other places below.
        EndRecordingOnItsOwn();
        return;
    }
    for (size_t i = 0; i < s.waveHeaders.size(); ++i) {
        // Each buffer holds one second of sound, as its size is the format's bytes per second.
        s.buffers[i].assign(s.waveFormat.avgBytesPerSec, 0);
        s.waveHeaders[i] = CaptureBuffer{s.buffers[i].data(), s.waveFormat.avgBytesPerSec, 0, 0};
        s.hWaveIn->addBuffer(s.waveHeaders[i]);
    }
}

void CloseCaptureDevice() {
    RecorderState& s = Recorder();
    if (s.hWaveIn) {
        // Without hMutex: both return only after the buffers they hand back went through
        // OnCaptureBufferDone, which encodes what they hold, the partly filled one included.
        s.hWaveIn->stop();
        s.hWaveIn->reset();
    }
    {
        std::lock_guard lock(s.hMutex);
        // Only now, because OnCaptureBufferDone drops buffers once this is false, and the last
        // ones handed back by the stop would be lost.
        s.capturing = false;
    }
    // The device goes before the buffers, as it holds pointers into them.
    s.hWaveIn.reset();
    for (size_t i = 0; i < s.waveHeaders.size(); ++i) {
        s.waveHeaders[i] = CaptureBuffer{};
        s.buffers[i] = std::vector<char>();
    }
}

void WaveInProc(CaptureDevice* device, CaptureMessage message, uintptr_t, uintptr_t param1,
                uintptr_t) {
    RecorderState& s = Recorder();
    switch (message) {
        case CaptureMessage::Data:
            OnCaptureBufferDone(*device, *reinterpret_cast<CaptureBuffer*>(param1));
            break;
        case CaptureMessage::FramesLost:
            s.framesLost += param1;
            break;
        case CaptureMessage::Failed: {
            std::lock_guard lock(s.hMutex);
            // A failure reported after the close, or after a failed open, adds no second problem.
            if (s.capturing) {
                s.problems.push_back(
                    DeviceFailedProblem(QString::fromUtf8(reinterpret_cast<const char*>(param1))));
                EndRecordingOnItsOwn();
            }
            break;
        }
        case CaptureMessage::Open:
        case CaptureMessage::Close:
            break;
    }
}

void OnCaptureBufferDone(CaptureDevice& device, CaptureBuffer& header) {
    RecorderState& s = Recorder();
    std::lock_guard lock(s.hMutex);
    if (!s.capturing || (header.flags & kCaptureBufferDone) == 0) {
        return;
    }
    if (header.bytesRecorded > 0) {
        const EncoderResult written = EncodeChunkToFile(header.data, header.bytesRecorded);
        // Reported once: further buffers may fail in the same way before the recording has ended.
        if (written.status == EncoderStatus::WriteFailed && !s.writeFailed) {
            s.writeFailed = true;
            s.problems.push_back(WriteFailedProblem(written.reason, s.outputPath));
            EndRecordingOnItsOwn();
        }
    }
    // During a stop the buffer is encoded but not queued again, so the device runs out of buffers.
    // The count and flags are cleared first, or the old ones would pass for new sound.
    if (s.bRecording && !s.ended) {
        header.bytesRecorded = 0;
        header.flags = 0;
        device.addBuffer(header);
    }
}
