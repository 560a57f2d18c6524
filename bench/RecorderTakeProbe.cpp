// SPDX-License-Identifier: GPL-3.0-or-later
// One take of a live source by the recorder, as the window makes it (the input kept ready, the
// recording's status and level meter shown), for bench/run-server-share.sh, which holds the
// sound server's CPU time beside it.
//   recorder_take_probe SOURCE SECONDS OUTPUT
// ZELMORA_BENCH_MIX=1: the default output's monitor is mixed in (the window's "Add the
// Computer's Sound").
// Prints one line on standard output once the file is complete:
//   cpu_s S recorded_s S progress_per_s N meter_paints_per_s N stop_ms MS messages N
//   server_ns NS wall_ns NS
// (the messages the window was told go to standard error, and so does each thread's CPU time and
// wake-ups per second from the Record press to the Stop press, by name). cpu_s is the process's CPU
// time from the Record press to the file complete; server_ns the sound server's over the same time,
// all its threads, when ZELMORA_SERVER_PID names its process (else 0); wall_ns that time.
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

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

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time of a process's threads, in nanoseconds: the scheduler's own figure.
double processNs(const QByteArray& pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + pid.toStdString() + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double ns = 0;
        if (schedstat >> ns) {
            total += ns;
        }
    }
    return total;
}

// Each thread's CPU time in nanoseconds and how often it went to sleep (how often it was woken),
// by name (threads of one name added up).
struct ThreadTime {
    double ns = 0;
    double sleeps = 0;
};
std::map<std::string, ThreadTime> threadTimes() {
    std::map<std::string, ThreadTime> byName;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::ifstream schedstat(task.path() / "schedstat");
        std::ifstream status(task.path() / "status");
        std::string name;
        double ns = 0;
        if (std::getline(comm, name) && schedstat >> ns) {
            byName[name].ns += ns;
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("voluntary_ctxt_switches:")) {
                    byName[name].sleeps += std::stod(line.substr(line.find(':') + 1));
                }
            }
        }
    }
    return byName;
}

void runFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s SOURCE SECONDS OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string source = argv[1];
    const std::chrono::seconds length(std::atoi(argv[2]));
    StatusWindow window;
    PulseCaptureSystem pulse;
    Recorder recorder(pulse);
    window.follow(recorder);
    // The input chosen in the window a while before the press, as a user does.
    recorder.keepReady(source);
    runFor(std::chrono::seconds(1));

    const QByteArray server = qgetenv("ZELMORA_SERVER_PID");
    const double serverBefore = server.isEmpty() ? 0 : processNs(server);
    const auto before = Clock::now();
    const double cpuBefore = cpuSeconds();
    const std::map<std::string, ThreadTime> threadsBefore = threadTimes();
    RecordingJob job{64, QString::fromLocal8Bit(argv[3]), source};
    job.withComputerSound = qEnvironmentVariableIntValue("ZELMORA_BENCH_MIX") == 1;
    recorder.start(job);
    runFor(length);
    // Here, while the take's threads still run: they end with it.
    std::map<std::string, ThreadTime> threads = threadTimes();
    const double cpuAtStop = cpuSeconds();
    const auto pressed = Clock::now();
    recorder.stop();
    RunEventsUntil([&] { return !recorder.isRecording(); }, std::chrono::seconds(30));
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const double serverNs = server.isEmpty() ? 0 : processNs(server) - serverBefore;
    const double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - before).count();
    if (window.playerUrls.isEmpty()) {
        std::fprintf(stderr, "recorder_take_probe: no take: %s\n",
                     qPrintable(window.messages.join("|")));
        return 1;
    }
    const double recorded = ReadRecording(window.playerUrls.back()).seconds();
    const double recording = std::chrono::duration<double>(pressed - before).count();
    for (auto& [name, time] : threads) {
        const auto earlier = threadsBefore.find(name);
        const ThreadTime start = earlier != threadsBefore.end() ? earlier->second : ThreadTime{};
        std::fprintf(stderr, "recorder_take_probe: thread %s %.3f ms/s %.1f wakes/s until Stop\n",
                     name.c_str(), (time.ns - start.ns) / 1e6 / recording,
                     (time.sleeps - start.sleeps) / recording);
    }
    std::fprintf(stderr,
                 "recorder_take_probe: %.1f ms of CPU from the Stop press to the file complete\n",
                 (cpu - (cpuAtStop - cpuBefore)) * 1e3);
    for (const QString& message : window.messages) {
        std::fprintf(stderr, "recorder_take_probe: told: %s\n", qPrintable(message));
    }
    std::printf(
        "cpu_s %.4f recorded_s %.3f progress_per_s %.2f meter_paints_per_s %.2f stop_ms %.1f "
        "messages %lld server_ns %.0f wall_ns %.0f\n",
        cpu, recorded, static_cast<double>(window.progress.size()) / recorded,
        window.paints.paints / recorded, stopMs, static_cast<long long>(window.messages.size()),
        serverNs, wallNs);
    return 0;
}
