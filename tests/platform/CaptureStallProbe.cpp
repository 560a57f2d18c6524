// Captures the default source for a given number of seconds of wall time, so that a test can
// stop and continue this process meanwhile; prints what arrived and what was reported lost.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "CaptureLog.h"
#include "PulseCaptureSystem.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
        return 2;
    }
    const auto seconds = std::chrono::duration<double>(std::atof(argv[1]));
    PulseCaptureSystem system;
    CaptureLog log;
    std::string error;
    auto device = system.open(-1, CaptureFormat{}, log.callback(), error);
    if (!device) {
        std::fprintf(stderr, "cannot open the default source: %s\n", error.c_str());
        return 1;
    }
    log.queueAll(*device);
    const auto started = std::chrono::steady_clock::now();
    device->start();
    std::printf("capturing\n");
    std::fflush(stdout);
    std::this_thread::sleep_until(started + seconds);
    log.requeue = false;
    device->stop();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    device->reset();
    device.reset();
    std::printf("received %llu lost %llu elapsed %llu\n",
                static_cast<unsigned long long>(log.framesReceived()),
                static_cast<unsigned long long>(log.framesLost()),
                static_cast<unsigned long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 44100 /
                    1'000'000));
    return 0;
}
