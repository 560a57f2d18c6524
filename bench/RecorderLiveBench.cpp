// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder against a live source, beside the bare anchor (capture_anchor) on the same feed:
// run both through bench/run-recorder-live.sh, which starts the private sound server and its
// tone feed. Reported:
//   RecordOneMinute  whole-process CPU seconds per recorded second of a one-minute recording,
//                    and each thread's share and wake-ups (ms_per_s_, wakes_per_s_<thread>)
//   RecordOneMinuteWithStatus  the same with the window's recording status shown (on the
//                    platform QT_QPA_PLATFORM names), and its meter's repaints per second and area
//   StopLatency      from the Stop press to the file complete and handed to the player
//   ...WithComputerSound  the same, the default output's monitor (the script's second sink,
//                    with a tone of its own) mixed in
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "EventLoopWait.h"
#include "LevelMeter.h"
#include "PaintCounter.h"
#include "PulseCaptureSystem.h"
#include "RecordedSound.h"
#include "Recorder.h"
#include "RecorderLog.h"
#include "RecordingStatus.h"
#include "StatusWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each of the process's threads, by thread name: run time in nanoseconds (the scheduler's own
// figure, finer than getrusage's ticks) and how often it went to sleep, which is how often it
// was woken.
struct ThreadTime {
    double ns = 0;
    double sleeps = 0;
};
std::map<std::string, ThreadTime> ThreadTimes() {
    std::map<std::string, ThreadTime> times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::ifstream schedstat(task.path() / "schedstat");
        std::ifstream status(task.path() / "status");
        std::string name;
        double ns = 0;
        if (!std::getline(comm, name) || !(schedstat >> ns)) {
            continue;
        }
        times[name].ns += ns;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:")) {
                times[name].sleeps += std::stod(line.substr(line.find(':') + 1));
            }
        }
    }
    return times;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A minute, or the seconds ZELMORA_BENCH_SECONDS gives (for quick comparisons).
std::chrono::seconds RecordingLength() {
    const int seconds = qEnvironmentVariableIntValue("ZELMORA_BENCH_SECONDS");
    return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

// The window, the capture system and the recorder of one benchmark, recording the null
// sink's monitor.
template <class Window = RecorderLog>
struct LiveRecorder {
    QTemporaryDir folder;
    Window window;
    PulseCaptureSystem pulse;
    Recorder recorder{pulse};
    RecordingJob job;
    bool ready = false;

    LiveRecorder() {
        window.follow(recorder);
        const std::vector<CaptureSource> sources = pulse.sources();
        const auto monitor = std::find_if(sources.begin(), sources.end(), [](const auto& source) {
            return source.description == "Monitor of Zelmora-Null";
        });
        ready = monitor != sources.end();
        job = {64, folder.filePath("Recording.mp3"), ready ? monitor->name : std::string()};
    }

    // The user-interface thread's event loop, idle as in the application, for `duration`.
    static void runFor(std::chrono::milliseconds duration) {
        QEventLoop loop;
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

template <class Window>
void RecordOneMinuteOf(benchmark::State& state, bool withComputerSound = false) {
    for (auto _ : state) {
        LiveRecorder<Window> recorder;
        recorder.job.withComputerSound = withComputerSound;
        if (!recorder.ready) {
            state.SkipWithError("no source \"Monitor of Zelmora-Null\": is the server running?");
            return;
        }
        const double cpuBefore = CpuSeconds();
        const std::map<std::string, ThreadTime> threadsBefore = ThreadTimes();
        recorder.recorder.start(recorder.job);
        LiveRecorder<Window>::runFor(RecordingLength());
        // Before the stop ends the recording's threads.
        const std::map<std::string, ThreadTime> threads = ThreadTimes();
        recorder.recorder.stop();
        RunEventsUntil([&] { return !recorder.recorder.isRecording(); });
        const double cpu = CpuSeconds() - cpuBefore;
        const double recorded = ReadRecording(recorder.window.playerUrls.back()).seconds();
        state.counters["recorded_s"] = recorded;
        state.counters["cpu_s_per_recorded_s"] = cpu / recorded;
        state.counters["messages"] = recorder.window.messages.size();
        state.counters["progress_per_s"] = recorder.window.progress.size() / recorded;
        // Per thread, threads of a name together: CPU milliseconds and wake-ups per recorded
        // second.
        for (const auto& [name, time] : threads) {
            const auto before = threadsBefore.find(name);
            const ThreadTime start = before != threadsBefore.end() ? before->second : ThreadTime{};
            state.counters["ms_per_s_" + name] = (time.ns - start.ns) / 1e6 / recorded;
            state.counters["wakes_per_s_" + name] = (time.sleeps - start.sleeps) / recorded;
        }
        if constexpr (std::is_same_v<Window, StatusWindow>) {
            const auto& paints = recorder.window.paints;
            state.counters["meter_paints_per_s"] = paints.paints / recorded;
            state.counters["meter_px_per_paint"] =
                paints.paints > 0 ? static_cast<double>(paints.pixels) / paints.paints : 0;
            const QSize meter = recorder.window.status.meter()->size();
            state.counters["meter_w"] = meter.width();
            state.counters["meter_h"] = meter.height();
        }
    }
}

void RecordOneMinute(benchmark::State& state) {
    RecordOneMinuteOf<RecorderLog>(state);
}

void RecordOneMinuteWithStatus(benchmark::State& state) {
    RecordOneMinuteOf<StatusWindow>(state);
}

void RecordOneMinuteWithComputerSound(benchmark::State& state) {
    RecordOneMinuteOf<RecorderLog>(state, true);
}

void StopLatencyOf(benchmark::State& state, bool withComputerSound) {
    for (auto _ : state) {
        LiveRecorder<> recorder;
        recorder.job.withComputerSound = withComputerSound;
        if (!recorder.ready) {
            state.SkipWithError("no source \"Monitor of Zelmora-Null\": is the server running?");
            return;
        }
        std::mt19937 random(7);
        std::uniform_int_distribution<int> length(1000, 2500);
        std::vector<double> latencies;
        for (int take = 0; take < 20; ++take) {
            recorder.recorder.start(recorder.job);
            LiveRecorder<>::runFor(std::chrono::milliseconds(length(random)));
            const auto pressed = Clock::now();
            recorder.recorder.stop();
            // Until the file is closed and handed to the player.
            RunEventsUntil([&] { return !recorder.recorder.isRecording(); });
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

void StopLatency(benchmark::State& state) {
    StopLatencyOf(state, false);
}

void StopLatencyWithComputerSound(benchmark::State& state) {
    StopLatencyOf(state, true);
}

BENCHMARK(RecordOneMinute)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(RecordOneMinuteWithComputerSound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(RecordOneMinuteWithStatus)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(StopLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(StopLatencyWithComputerSound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
