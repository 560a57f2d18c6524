// SPDX-License-Identifier: GPL-3.0-or-later
// One hour of sound through the recorder, from the stand-in device with its clock running
// faster than real time (--speed, 30 by default): no frame may be lost, and the peak memory of
// the first minute of sound must be that of the last.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "ClockedCaptureSystem.h"
#include "EventLoopWait.h"
#include "Recorder.h"
#include "RecorderLog.h"

namespace {

double gSpeed = 30;

// VmHWM, the process's peak resident memory so far, in KiB.
long PeakKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Read whole: a /proc file has no size, so it is at its end before it is read.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

void RecordOneHour(benchmark::State& state) {
    constexpr uint64_t kMinute = 60 * 44100;
    for (auto _ : state) {
        QTemporaryDir folder;
        RecorderLog window;
        ClockedCaptureSystem capture;
        Recorder recorder(capture);
        window.follow(recorder);
        recorder.start({64, folder.filePath("Recording.mp3"), {}});
        RunEventsUntil([&] { return capture.capturing(); });
        capture.runFreely(gSpeed);
        RunEventsUntil([&] { return capture.framesDelivered() >= kMinute; }, std::chrono::hours(1));
        const long firstMinute = PeakKiB();
        RunEventsUntil([&] { return capture.framesDelivered() >= 60 * kMinute; },
                       std::chrono::hours(2));
        const long lastMinute = PeakKiB();
        recorder.stop();
        RunEventsUntil([&] { return !recorder.isRecording(); });
        state.counters["sound_minutes"] = static_cast<double>(capture.framesDelivered()) / kMinute;
        state.counters["frames_lost"] = static_cast<double>(capture.framesLost());
        state.counters["peak_kib_minute_1"] = firstMinute;
        state.counters["peak_kib_minute_60"] = lastMinute;
        state.counters["file_mib"] = QFile(folder.filePath("Recording.mp3")).size() / 1048576.0;
        state.counters["messages"] = window.messages.size();
    }
}

BENCHMARK(RecordOneHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith("--speed=")) {
            gSpeed = argument.mid(8).toDouble();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
