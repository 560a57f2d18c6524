#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <QProcess>

// The private sound server that the test command starts (tests/pulse/), reached through the
// environment it gives: ZELMORA_PULSE_DIR, ZELMORA_FEED_TONE, PULSE_SERVER.

// A program run in a session of its own until this object ends, which ends it and everything
// it started (a feed is a shell pipeline). Its output goes nowhere: should the test die first,
// a feed left over holds no pipe of the test runner's, and ends with the server.
class SessionProcess {
public:
    SessionProcess(const QString& program, const QStringList& arguments);
    ~SessionProcess();

private:
    QProcess process_;
};

QString PulseDir();
// Starts (or restarts) the server the way the test command does; true once it answers.
bool StartPulseServer();
// The server's process id, from its pid file; 0 when there is none.
long PulseServerPid();
// Runs pactl with `arguments`; its output, trimmed, or nothing when it failed.
std::optional<QString> Pactl(const QStringList& arguments);
// Plays a tone of `frequency` Hz into the null sink, in real time, as the test command's feed,
// until the object ends.
std::unique_ptr<SessionProcess> FeedTone(int frequency = 440);
// Plays a tone into another sink of the server.
std::unique_ptr<SessionProcess> FeedToneInto(const QString& sink, int frequency);
