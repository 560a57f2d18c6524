// The recorder against a live source, beside the bare anchor (capture_anchor) on the same feed:
// run both through bench/run-recorder-live.sh, which starts the private sound server and its
// tone feed. Reported:
//   RecordOneMinute  whole-process CPU seconds per recorded second of a one-minute recording
//   StopLatency      from the Stop press to the file complete and handed to the player
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "FakeRecorderWindow.h"
#include "PulseCaptureSystem.h"
#include "RecordedSound.h"
#include "Recorder.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window, the capture system and the recorder of one benchmark, recording the null
// sink's monitor.
struct LiveRecorder {
    QTemporaryDir folder;
    FakeRecorderWindow window;
    PulseCaptureSystem pulse;
    Recorder recorder{pulse, window};
    RecordingJob job;
    bool ready = false;

    LiveRecorder() {
        const std::vector<std::string> names = pulse.deviceNames();
        const auto monitor = std::find(names.begin(), names.end(), "Monitor of Zelmora-Null");
        ready = monitor != names.end();
        job = {static_cast<int>(monitor - names.begin()), 64, folder.filePath("Recording.mp3")};
    }

    // The user-interface thread's event loop, idle as in the application, for `duration`.
    static void runFor(std::chrono::milliseconds duration) {
        QEventLoop loop;
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

void RecordOneMinute(benchmark::State& state) {
    for (auto _ : state) {
        LiveRecorder recorder;
        if (!recorder.ready) {
            state.SkipWithError("no source \"Monitor of Zelmora-Null\": is the server running?");
            return;
        }
        const double cpuBefore = CpuSeconds();
        recorder.recorder.start(recorder.job);
        LiveRecorder::runFor(std::chrono::seconds(60));
        recorder.recorder.stop();
        const double cpu = CpuSeconds() - cpuBefore;
        const double recorded = ReadRecording(recorder.window.playerUrls.back()).seconds();
        state.counters["recorded_s"] = recorded;
        state.counters["cpu_s_per_recorded_s"] = cpu / recorded;
        state.counters["messages"] = recorder.window.messages.size();
    }
}

void StopLatency(benchmark::State& state) {
    for (auto _ : state) {
        LiveRecorder recorder;
        if (!recorder.ready) {
            state.SkipWithError("no source \"Monitor of Zelmora-Null\": is the server running?");
            return;
        }
        std::mt19937 random(7);
        std::uniform_int_distribution<int> length(1000, 2500);
        std::vector<double> latencies;
        for (int take = 0; take < 20; ++take) {
            recorder.recorder.start(recorder.job);
            LiveRecorder::runFor(std::chrono::milliseconds(length(random)));
            const auto pressed = Clock::now();
            recorder.recorder.stop();  // returns with the file closed and handed to the player
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
            QCoreApplication::processEvents();
        }
        std::sort(latencies.begin(), latencies.end());
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["max_ms"] = latencies.back();
        state.counters["min_ms"] = latencies.front();
    }
}

BENCHMARK(RecordOneMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(StopLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
