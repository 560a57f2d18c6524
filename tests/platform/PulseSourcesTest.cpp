// SPDX-License-Identifier: GPL-3.0-or-later
// Watching the sources of the private sound server that the test command starts, as outputs
// and inputs are plugged in, renamed and pulled out, and as the server itself goes away.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PulseCaptureSystem.h"
#include "PulseServer.h"

using namespace std::chrono_literals;
using Kind = CaptureSourceEvent::Kind;

namespace {

std::string loadModule(const std::string& arguments) {
    std::string index = commandOutput("pactl load-module " + arguments);
    index.erase(index.find_last_not_of('\n') + 1);
    return index;
}

// What a watch told its listener, with a wait for what is still to come.
class SourceEvents {
public:
    CaptureSourceListener listener() {
        return [this](const CaptureSourceEvent& event) {
            {
                std::lock_guard lock(m_mutex);
                m_events.push_back(event);
                m_threads.push_back(std::this_thread::get_id());
            }
            m_changed.notify_all();
        };
    }
    // Waits until an event of that kind about that source (none: Ended) has come.
    bool waitFor(Kind kind, const std::string& name, const std::string& description = {}) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] {
            for (const auto& event : m_events) {
                if (event.kind == kind && event.source.name == name &&
                    (description.empty() || event.source.description == description)) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<CaptureSourceEvent> about(const std::string& name) {
        std::lock_guard lock(m_mutex);
        std::vector<CaptureSourceEvent> found;
        for (const auto& event : m_events) {
            if (event.source.name == name) {
                found.push_back(event);
            }
        }
        return found;
    }
    std::vector<CaptureSourceEvent> all() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CaptureSourceEvent> m_events;
    std::vector<std::thread::id> m_threads;
};

}  // namespace

TEST(PulseSources, WatchSeesSourcesComeChangeAndGo) {
    PulseCaptureSystem system;
    SourceEvents events;
    std::string error;
    auto watch = system.watchSources(events.listener(), error);
    ASSERT_TRUE(watch) << error;
    ASSERT_TRUE(events.waitFor(Kind::Added, "zelmora_null.monitor", "Monitor of Zelmora-Null"));

    // A description is changed through the server's command line.
    const std::string cli = loadModule("module-cli-protocol-unix");
    const std::string plugged = loadModule(
        "module-null-sink sink_name=zelmora_plugged "
        "sink_properties=device.description=Zelmora-Plugged");
    ASSERT_FALSE(plugged.empty());
    ASSERT_TRUE(
        events.waitFor(Kind::Added, "zelmora_plugged.monitor", "Monitor of Zelmora-Plugged"));

    std::string openError;
    const auto ignore = [](CaptureDevice&, const CaptureEvent&) {};
    EXPECT_TRUE(system.open("zelmora_plugged.monitor", CaptureFormat{}, ignore, openError))
        << openError;
    EXPECT_FALSE(system.open("zelmora_nowhere", CaptureFormat{}, ignore, openError));
    EXPECT_FALSE(openError.empty());

    commandOutput("pactl set-source-volume zelmora_plugged.monitor 50%");  // not a rename
    commandOutput(
        "pacmd update-source-proplist zelmora_plugged.monitor device.description=Zelmora-Renamed");
    ASSERT_TRUE(events.waitFor(Kind::Changed, "zelmora_plugged.monitor", "Zelmora-Renamed"));
    commandOutput("pactl unload-module " + plugged);
    ASSERT_TRUE(events.waitFor(Kind::Removed, "zelmora_plugged.monitor"));
    commandOutput("pactl unload-module " + cli);

    const auto told = events.about("zelmora_plugged.monitor");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].kind, Kind::Added);
    EXPECT_EQ(told[1].kind, Kind::Changed);
    EXPECT_EQ(told[2].kind, Kind::Removed);
    const auto threads = events.threads();
    for (const auto& thread : threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, threads.front());
    }
    watch.reset();
}

TEST(PulseSources, ServerThatGoesAwayEndsTheWatch) {
    const PulseServerRestart restart;

    PulseCaptureSystem system;
    SourceEvents events;
    std::string error;
    auto watch = system.watchSources(events.listener(), error);
    ASSERT_TRUE(watch) << error;
    ASSERT_TRUE(events.waitFor(Kind::Added, "zelmora_null.monitor"));
    const long pid = PulseServerPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);

    ASSERT_TRUE(events.waitFor(Kind::Ended, ""));
    const auto all = events.all();
    EXPECT_EQ(all.back().kind, Kind::Ended);
    EXPECT_EQ(all.back().reason, "Connection terminated");
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].kind, Kind::Removed);  // the list empties before the end
    EXPECT_EQ(events.about("zelmora_null.monitor").back().kind, Kind::Removed);
    watch.reset();

    // With no server the watch still starts, without waiting, and ends with the reason.
    SourceEvents none;
    auto unreachable = system.watchSources(none.listener(), error);
    ASSERT_TRUE(unreachable) << error;
    ASSERT_TRUE(none.waitFor(Kind::Ended, ""));
    ASSERT_EQ(none.all().size(), 1u);
    EXPECT_FALSE(none.all().front().reason.empty());
}

// A server that stopped answering never holds the caller, which may be the user-interface
// thread: the watch starts, and ends once the answer time-out has passed.
TEST(PulseSources, FrozenServerEndsTheWatchWithoutHoldingTheCaller) {
    const FrozenPulseServer frozen;
    ASSERT_TRUE(frozen.frozen());

    PulseCaptureSystem system(std::chrono::milliseconds(300));
    SourceEvents events;
    std::string error;
    auto watch = system.watchSources(events.listener(), error);
    ASSERT_TRUE(watch) << error;
    ASSERT_TRUE(events.waitFor(Kind::Ended, ""));
    ASSERT_EQ(events.all().size(), 1u);
    EXPECT_EQ(events.all().front().reason, "the sound server did not answer");
}
