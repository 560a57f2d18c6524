// SPDX-License-Identifier: GPL-3.0-or-later
// Captures the default source from "capturing" until a line comes on its input, so that a test
// can stop and continue this process meanwhile and ask it to stop at a moment of its choosing
// (a line written while it is stopped is read as it continues, as a Stop pressed during a
// freeze). Prints what arrived, what was reported lost and the wall time, in frames.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "CaptureLog.h"
#include "PulseCaptureSystem.h"

int main() {
    PulseCaptureSystem system;
    CaptureLog log;
    std::string error;
    auto device = system.open({}, CaptureFormat{}, log.callback(), error);
    if (!device) {
        std::fprintf(stderr, "cannot open the default source: %s\n", error.c_str());
        return 1;
    }
    log.queueAll(*device);
    const auto started = std::chrono::steady_clock::now();
    device->start();
    std::printf("capturing\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    device->stop();  // buffers still go round while it hands back what the server holds
    log.requeue = false;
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
