// SPDX-License-Identifier: GPL-3.0-or-later
// The capture layer against the private sound server that the test command starts, fed with
// a 440 Hz tone in real time through its null sink.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CaptureLog.h"
#include "ChildProcess.h"
#include "PulseCaptureSystem.h"
#include "PulseServer.h"
#include "ToneAnalysis.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRate = 44100;
constexpr const char* kMonitor = "Monitor of Zelmora-Null";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Plays the tone into the null sink until destroyed; returns once it comes out of the monitor.
std::unique_ptr<ChildProcess> feedTone() {
    auto feed = std::make_unique<ChildProcess>(std::vector<std::string>{
        environment("ZELMORA_FEED_TONE"), environment("ZELMORA_PULSE_DIR")});
    EXPECT_EQ(feed->readLine(), "playing") << "the tone feed did not start";
    return feed;
}

// The name of the source with this description; empty when there is none.
std::string nameOf(const std::vector<CaptureSource>& sources, const std::string& description) {
    const auto found = std::find_if(sources.begin(), sources.end(), [&](const CaptureSource& s) {
        return s.description == description;
    });
    return found == sources.end() ? std::string() : found->name;
}

bool waitUntil(const std::function<bool()>& done, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool hasFailed(CaptureLog& log) {
    const auto entries = log.entries();
    return std::any_of(entries.begin(), entries.end(),
                       [](const auto& e) { return e.message == CaptureMessage::Failed; });
}

// A module loaded for one test, unloaded at its end if the test has not done so.
class LoadedModule {
public:
    explicit LoadedModule(const std::string& arguments)
        : m_index(commandOutput("pactl load-module " + arguments)) {
        m_index.erase(m_index.find_last_not_of("\n") + 1);
    }
    ~LoadedModule() { unload(); }
    void unload() {
        if (!m_index.empty()) {
            commandOutput("pactl unload-module " + m_index);
            m_index.clear();
        }
    }
    bool loaded() const { return !m_index.empty(); }

private:
    std::string m_index;
};

class PulseCapture : public ::testing::Test {
protected:
    // The tone also keeps the null sink busy: idle, it hands its monitor's first sound out
    // only after up to two seconds.
    void SetUp() override {
        monitor = nameOf(system.sources(), kMonitor);
        ASSERT_FALSE(monitor.empty()) << "the private sound server is not running";
        feed = feedTone();
    }

    // Opened, with the log's three buffers queued, and started.
    std::unique_ptr<CaptureDevice> capture(const std::string& sourceName, CaptureLog& log) {
        std::string error;
        auto device = system.open(sourceName, CaptureFormat{}, log.callback(), error);
        EXPECT_TRUE(device) << error;
        if (device) {
            log.queueAll(*device);
            device->start();
        }
        return device;
    }

    const std::chrono::system_clock::time_point began = std::chrono::system_clock::now();
    PulseCaptureSystem system;
    std::string monitor;  // the null sink's
    std::unique_ptr<ChildProcess> feed;
};

}  // namespace

TEST_F(PulseCapture, OpensByNameOrTheDefaultAndRefusesWhatIsNotThere) {
    CaptureFormat twelveBits;
    twelveBits.bitsPerSample = 12;
    struct Case {
        const char* name;
        std::string sourceName;
        CaptureFormat format;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"the default by the empty name", "", CaptureFormat{}, true},
        {"the null sink's monitor as listed", monitor, CaptureFormat{}, true},
        {"the monitor by its known name", "zelmora_null.monitor", CaptureFormat{}, true},
        {"a name no source has", "zelmora_nowhere", CaptureFormat{}, false},
        {"a format PCM does not have", monitor, twelveBits, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureLog log;
        std::string error;
        auto device = system.open(c.sourceName, c.format, log.callback(), error);
        ASSERT_EQ(device != nullptr, c.opens) << error;
        if (!device) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        log.queueAll(*device);
        device->start();
        std::this_thread::sleep_for(600ms);
        device->stop();
        const ToneAnalysis tone = ToneAnalysis::of(log.samples(), kRate);
        EXPECT_GT(tone.loudSeconds, 0.4);
        EXPECT_TRUE(ToneHeldOrFeedRanDry(tone.presence, began)) << tone.presence << "\n"
                                                                << FeedDropoutsSince(began);
        EXPECT_NEAR(tone.frequency, 440.0, 2.0);
    }
}

TEST_F(PulseCapture, CapturesTheToneInRealTime) {
    CaptureLog log;
    auto device = capture(monitor, log);
    ASSERT_TRUE(device);
    std::this_thread::sleep_for(3s);
    log.requeue = false;
    device->stop();
    device->reset();
    device.reset();

    const ToneAnalysis tone = ToneAnalysis::of(log.samples(), kRate);
    EXPECT_NEAR(static_cast<double>(log.framesReceived()) / kRate, 3.0, 0.1);
    EXPECT_LT(tone.loudFrom, 0.05);
    EXPECT_TRUE(ToneHeldOrFeedRanDry(tone.presence, began)) << tone.presence << "\n"
                                                            << FeedDropoutsSince(began);
    EXPECT_NEAR(tone.frequency, 440.0, 1.0);
    EXPECT_EQ(log.framesLost(), 0u);

    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries.front().message, CaptureMessage::Open);
    EXPECT_EQ(entries.back().message, CaptureMessage::Close);
    int expectedBuffer = 0;
    for (const auto& entry : entries) {
        EXPECT_NE(entry.thread, std::this_thread::get_id());
        EXPECT_EQ(entry.thread, entries.front().thread);
        if (entry.message == CaptureMessage::Data) {
            EXPECT_EQ(entry.buffer, expectedBuffer);  // in the order queued, round and round
            expectedBuffer = (expectedBuffer + 1) % 3;
        }
    }
}

TEST_F(PulseCapture, StopHandsBackThePartlyFilledBufferAndResetTheRest) {
    CaptureLog log;
    auto device = capture(monitor, log);
    ASSERT_TRUE(device);
    std::this_thread::sleep_for(1500ms);
    log.requeue = false;
    device->stop();

    // Delivered before stop() returned: the first second, then the half second being filled.
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].message, CaptureMessage::Data);
    EXPECT_EQ(entries[1].buffer, 0);
    EXPECT_EQ(entries[1].bytes, CaptureLog::kBufferBytes);
    EXPECT_EQ(entries[2].message, CaptureMessage::Data);
    EXPECT_EQ(entries[2].buffer, 1);
    EXPECT_NEAR(entries[2].bytes / 4.0 / kRate, 0.5, 0.1);
    EXPECT_EQ(entries[2].bytes % 4, 0u);

    device->reset();
    entries = log.entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[3].buffer, 2);  // then the one queued again at the first second
    EXPECT_EQ(entries[4].buffer, 0);
    EXPECT_EQ(entries[3].bytes + entries[4].bytes, 0u);

    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log.entries().size(), 5u);  // stopped means stopped
    device.reset();
    entries = log.entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.back().message, CaptureMessage::Close);
}

TEST_F(PulseCapture, SoundWaitsForABufferAndWhatNoneTakesAtStopIsLost) {
    CaptureLog log;
    log.requeue = false;
    std::string error;
    auto device = system.open(monitor, CaptureFormat{}, log.callback(), error);
    ASSERT_TRUE(device) << error;
    log.queue(*device, 0);
    const auto started = Clock::now();
    device->start();
    std::this_thread::sleep_for(1500ms);
    log.queue(*device, 1);  // half a second late: the server has kept the sound
    std::this_thread::sleep_for(800ms);
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    device->stop();  // with no buffer queued since the second second

    // Both buffers full, in order; the rest reported lost, in one report or, on a loaded
    // machine where the gap is seen while it still grows, in several.
    std::vector<CaptureLog::Entry> filled;
    for (const auto& entry : log.entries()) {
        if (entry.message == CaptureMessage::Data) {
            filled.push_back(entry);
        }
    }
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0].buffer, 0);
    EXPECT_EQ(filled[0].bytes, CaptureLog::kBufferBytes);
    EXPECT_EQ(filled[1].buffer, 1);
    EXPECT_EQ(filled[1].bytes, CaptureLog::kBufferBytes);
    EXPECT_NEAR(static_cast<double>(log.framesLost()) / kRate, elapsed - 2.0, 0.15);
    const ToneAnalysis tone = ToneAnalysis::of(log.samples(), kRate);
    EXPECT_TRUE(ToneHeldOrFeedRanDry(tone.presence, began)) << tone.presence << "\n"
                                                            << FeedDropoutsSince(began);
    EXPECT_NEAR(tone.frequency, 440.0, 1.0);
    EXPECT_NEAR(tone.loudSeconds, 2.0, 0.05);
}

TEST_F(PulseCapture, StopHandsBackTheBacklogOfASlowReceiver) {
    CaptureLog log;
    log.requeueDelayMs = 1500;  // a second of sound every second and a half
    const auto started = Clock::now();
    auto device = capture(monitor, log);
    ASSERT_TRUE(device);
    std::this_thread::sleep_for(6s);
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    device->stop();
    log.requeue = false;

    EXPECT_EQ(log.framesLost(), 0u);
    EXPECT_NEAR(static_cast<double>(log.framesReceived()) / kRate, elapsed, 0.15);
    const auto entries = log.entries();
    int expectedBuffer = 0;
    for (const auto& entry : entries) {
        if (entry.message == CaptureMessage::Data) {
            EXPECT_EQ(entry.buffer, expectedBuffer);
            expectedBuffer = (expectedBuffer + 1) % 3;
        }
    }
    const ToneAnalysis tone = ToneAnalysis::of(log.samples(), kRate);
    EXPECT_TRUE(ToneHeldOrFeedRanDry(tone.presence, began)) << tone.presence << "\n"
                                                            << FeedDropoutsSince(began);
    EXPECT_NEAR(tone.frequency, 440.0, 1.0);
    device->reset();
}

TEST_F(PulseCapture, ClosesWhileTheCallbackIsStillQueueingABuffer) {
    CaptureLog log;
    log.requeueDelayMs = 300;
    auto device = capture(monitor, log);
    ASSERT_TRUE(device);
    ASSERT_TRUE(waitUntil([&] { return log.dataSeen > 0; }, 3s));
    device.reset();  // while the callback holds the first buffer

    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[1].message, CaptureMessage::Data);
    EXPECT_EQ(entries.back().message, CaptureMessage::Close);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log.entries().size(), entries.size());
}

TEST_F(PulseCapture, SourceThatGoesAwayEndsTheStreamWithoutSwitchingSources) {
    LoadedModule doomed(
        "module-null-sink sink_name=zelmora_doomed "
        "sink_properties=device.description=Zelmora-Doomed");
    ASSERT_TRUE(doomed.loaded());
    // Silence played into it brings its monitor up to real time, as the tone does for ours.
    ChildProcess silence(
        {"/bin/sh", "-c", "exec pacat --latency-msec=20 -d zelmora_doomed </dev/zero"});
    std::this_thread::sleep_for(2500ms);
    // Where a stream that is allowed to move would go: the source that carries the tone.
    commandOutput("pactl set-default-source zelmora_null.monitor");
    const std::string doomedMonitor = nameOf(system.sources(), "Monitor of Zelmora-Doomed");
    ASSERT_FALSE(doomedMonitor.empty());

    CaptureLog log;
    auto device = capture(doomedMonitor, log);
    ASSERT_TRUE(device);
    std::this_thread::sleep_for(1500ms);
    doomed.unload();
    ASSERT_TRUE(waitUntil([&] { return hasFailed(log); }, 5s));
    std::this_thread::sleep_for(1s);  // time for sound from another source to arrive

    const auto entries = log.entries();
    const auto failed = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.message == CaptureMessage::Failed;
    });
    EXPECT_EQ(failed->reason, "Entity killed");
    EXPECT_TRUE(failed->sourceGone);
    EXPECT_EQ(failed + 1, entries.end()) << "nothing may follow the failure";
    ASSERT_NE(failed, entries.begin());
    const auto held = failed - 1;
    EXPECT_EQ(held->message, CaptureMessage::Data);
    EXPECT_GT(held->bytes, 0u);
    EXPECT_LT(held->bytes, CaptureLog::kBufferBytes);
    EXPECT_NEAR(static_cast<double>(log.framesReceived()) / kRate, 1.5, 0.2);
    EXPECT_LT(ToneAnalysis::of(log.samples(), kRate).peak, 100) << "the tone got in";

    device->reset();  // hands back the empty ones still queued
    device.reset();
}

TEST_F(PulseCapture, ServerThatGoesAwayEndsTheStreamAndNothingHangs) {
    const PulseServerRestart restart;

    CaptureLog log;
    auto device = capture(monitor, log);
    ASSERT_TRUE(device);
    std::this_thread::sleep_for(1500ms);
    const long pid = PulseServerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return hasFailed(log); }, 5s));

    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.back().reason, "Connection terminated");
    EXPECT_FALSE(entries.back().sourceGone);
    EXPECT_EQ(entries[entries.size() - 2].message, CaptureMessage::Data);
    EXPECT_GT(entries[entries.size() - 2].bytes, 0u);

    const auto closing = Clock::now();
    device->stop();
    device->reset();
    device.reset();
    EXPECT_LT(Clock::now() - closing, 1s);
    EXPECT_EQ(log.entries().back().message, CaptureMessage::Close);

    EXPECT_TRUE(system.sources().empty());
    std::string error;
    EXPECT_FALSE(system.open(monitor, CaptureFormat{}, log.callback(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(PulseCapture, FrozenServerDoesNotFreezeTheCaller) {
    const FrozenPulseServer frozen;
    ASSERT_TRUE(frozen.frozen());

    // A short answer time-out, so that the test does not wait out the real one twice; that
    // the caller comes back at all is what is under test.
    PulseCaptureSystem impatient(200ms);
    EXPECT_TRUE(impatient.sources().empty());
    CaptureLog log;
    std::string error;
    EXPECT_FALSE(impatient.open({}, CaptureFormat{}, log.callback(), error));
    EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
}

// A freeze of the whole process, as under a swap storm, with Stop pressed after it or during
// it. The server holds about 20 s for a frozen client: up to that nothing is lost; beyond it
// what it dropped is reported. The probes run side by side, each on its own stream.
TEST_F(PulseCapture, FrozenProcessLosesOnlyWhatTheServerCouldNotHold) {
    struct Case {
        const char* name;
        std::chrono::milliseconds freeze;
        std::chrono::milliseconds stopAfterThaw;  // negative: during the freeze
        bool losesSound;
    };
    const std::vector<Case> cases = {
        {"3 s, Stop 0.1 s after", 3s, 100ms, false},
        {"3 s, Stop 2 s after", 3s, 2s, false},
        {"10 s, Stop 0.1 s after", 10s, 100ms, false},
        {"10 s, Stop 2 s after", 10s, 2s, false},
        {"3 s, Stop during it", 3s, -1500ms, false},
        {"30 s, longer than the server holds", 30s, 1s, true},
    };
    struct Result {
        std::string report;
        int exitCode = -1;
    };
    std::vector<Result> results(cases.size());
    {
        std::vector<std::jthread> runs;
        for (size_t i = 0; i < cases.size(); ++i) {
            runs.emplace_back([&c = cases[i], &result = results[i]] {
                ChildProcess probe({ZELMORA_STALL_PROBE}, true);
                if (probe.readLine() != "capturing") {
                    return;
                }
                std::this_thread::sleep_for(1500ms);
                probe.signal(SIGSTOP);
                if (c.stopAfterThaw < 0ms) {
                    std::this_thread::sleep_for(c.freeze + c.stopAfterThaw);
                    probe.writeLine("stop");
                    std::this_thread::sleep_for(-c.stopAfterThaw);
                    probe.signal(SIGCONT);
                } else {
                    std::this_thread::sleep_for(c.freeze);
                    probe.signal(SIGCONT);
                    std::this_thread::sleep_for(c.stopAfterThaw);
                    probe.writeLine("stop");
                }
                result.report = probe.readAll();
                result.exitCode = probe.wait();
            });
        }
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(results[i].exitCode, 0) << results[i].report;
        std::istringstream report(results[i].report);
        std::string word;
        double received = 0;
        double lost = 0;
        double elapsed = 0;
        report >> word >> received >> word >> lost >> word >> elapsed;
        ASSERT_TRUE(report) << results[i].report;
        std::printf("%s: wall %.3f s, sound %.3f s, reported lost %.3f s\n", c.name,
                    elapsed / kRate, received / kRate, lost / kRate);
        EXPECT_NEAR((received + lost) / kRate, elapsed / kRate, 0.15);
        if (c.losesSound) {
            EXPECT_GT(lost / kRate, 1.0);
        } else {
            EXPECT_EQ(lost, 0);
        }
    }
}

// A suspended source makes no sound: the time it was suspended is reported lost, whether Stop
// comes after it resumed or while it is still suspended.
TEST_F(PulseCapture, SuspendedSourceIsReportedLost) {
    LoadedModule quiet(
        "module-null-source source_name=zelmora_quiet rate=44100 "
        "description=Zelmora-Quiet");
    ASSERT_TRUE(quiet.loaded());
    const std::string quietSource = nameOf(system.sources(), "Zelmora-Quiet");
    ASSERT_FALSE(quietSource.empty());
    for (const bool resumed : {true, false}) {
        SCOPED_TRACE(resumed ? "Stop after it resumed" : "Stop while suspended");
        CaptureLog log;
        const auto started = Clock::now();
        auto device = capture(quietSource, log);
        ASSERT_TRUE(device);
        std::this_thread::sleep_for(1s);
        commandOutput("pactl suspend-source zelmora_quiet 1");
        const auto suspended = Clock::now();
        std::this_thread::sleep_for(2s);
        double suspension = 0;
        if (resumed) {
            commandOutput("pactl suspend-source zelmora_quiet 0");
            suspension = std::chrono::duration<double>(Clock::now() - suspended).count();
            std::this_thread::sleep_for(1s);
        }
        const auto stopping = Clock::now();
        if (!resumed) {
            suspension = std::chrono::duration<double>(stopping - suspended).count();
        }
        const double elapsed = std::chrono::duration<double>(stopping - started).count();
        device->stop();
        log.requeue = false;
        device->reset();
        device.reset();
        commandOutput("pactl suspend-source zelmora_quiet 0");

        const double lost = static_cast<double>(log.framesLost()) / kRate;
        std::printf("wall %.3f s, sound %.3f s, reported lost %.3f s, suspended %.3f s\n", elapsed,
                    static_cast<double>(log.framesReceived()) / kRate, lost, suspension);
        EXPECT_NEAR(lost, suspension, 0.15);
        EXPECT_NEAR(static_cast<double>(log.framesReceived() + log.framesLost()) / kRate, elapsed,
                    0.15);
    }
}
