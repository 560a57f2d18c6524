// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "TonePresence.h"

// The private sound server that the test command starts (tests/pulse/), reached through the
// environment it gives: ZELMORA_PULSE_DIR, ZELMORA_FEED_TONE, PULSE_SERVER. Programs are run
// with posix_spawn (ChildProcess), which ThreadSanitizer follows, unlike QProcess's vfork.

QString PulseDir();
// Starts (or restarts) the server the way the test command does; true once it answers.
bool StartPulseServer();
// The server's process id, from its pid file; 0 when there is none.
long PulseServerPid();

// Starts the server again, as the test command did, when the object ends, whatever the test
// did to it meanwhile (killed it, say): later tests of the program need it.
class PulseServerRestart {
public:
    PulseServerRestart() = default;
    ~PulseServerRestart() { StartPulseServer(); }
    PulseServerRestart(const PulseServerRestart&) = delete;
    PulseServerRestart& operator=(const PulseServerRestart&) = delete;
};

// The server stopped (SIGSTOP) while the object lives, as a server that no longer answers;
// let go on again at its end, whatever happens.
class FrozenPulseServer {
public:
    FrozenPulseServer();
    ~FrozenPulseServer();
    FrozenPulseServer(const FrozenPulseServer&) = delete;
    FrozenPulseServer& operator=(const FrozenPulseServer&) = delete;
    bool frozen() const { return m_pid > 0; }  // false: no server to stop

private:
    long m_pid = 0;
};
// Runs pactl with `arguments`; its output, trimmed, or nothing when it failed.
std::optional<QString> Pactl(const QStringList& arguments);
// Plays a tone of `frequency` Hz into the null sink, in real time, as the test command's feed,
// until the object ends. Its errors go nowhere: should the test die first, a feed left over
// holds no pipe of the test runner's, and ends with the server.
std::unique_ptr<ChildProcess> FeedTone(int frequency = 440);
// Plays a tone into another sink of the server, likewise.
std::unique_ptr<ChildProcess> FeedToneInto(const QString& sink, int frequency);
// What the tone feed into `sink` said of itself since `origin`: each time its player ran dry, so
// that the sink played silence until it started again, in seconds after `origin`; or that it
// never did. For a test's message, so that a gap in a take is laid where it belongs.
std::string FeedDropoutsSince(std::chrono::system_clock::time_point origin,
                              const QString& sink = "zelmora_null");
// Whether the tone feed into `sink` ran dry at some moment since `origin`.
bool FeedRanDrySince(std::chrono::system_clock::time_point origin,
                     const QString& sink = "zelmora_null");
// The tone held throughout, or missing only where silence stands and the feed ran dry meanwhile:
// the sink then played silence, which is the feed's fault and not the recording's. Sound other
// than the tone is never excused.
bool ToneHeldOrFeedRanDry(const TonePresence& presence,
                          std::chrono::system_clock::time_point origin,
                          const QString& sink = "zelmora_null");
// Runs a shell command line in the background until the object ends.
std::unique_ptr<ChildProcess> RunShell(const QString& commandLine);
// Runs tests/pulse/PlayTone.cpp's player with `arguments` (SINK LATENCY, or --pipe FIFO) until
// the object ends: silence until writeLine("tone"), after which it prints "tone SECONDS", when
// the tone is heard on the monotonic clock. Returns once it plays.
std::unique_ptr<ChildProcess> PlayTone(const QStringList& arguments);
