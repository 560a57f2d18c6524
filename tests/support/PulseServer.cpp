// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseServer.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
// Runs the private sound server and the tone players around it as child processes, and reads back
// what they leave behind. Command lines pass through Arguments into a ChildProcess, whose output
// or exit status gives the result. The control script, the pid file and the feed logs are tied
// together by PulseDir(), so the environment must be set before any of them is used. FeedDrySpells
// turns a feed's log into spells of silence, which serve both the text for a test's message and
// the verdict of ToneHeldOrFeedRanDry.
std::vector<std::string> Arguments(const QStringList& list) {
    std::vector<std::string> arguments;
    for (const QString& argument : list) {
        arguments.push_back(argument.toStdString());
    }
    return arguments;
}
}  // namespace

QString PulseDir() {
    return qEnvironmentVariable("ZELMORA_PULSE_DIR");
}

// The control script is looked for beside the feed program: a feed at /x/feed gives
// /x/private-server.sh. Blocks until the script ends; only exit status 0 counts as started.
bool StartPulseServer() {
    const QString script =
        QFileInfo(qEnvironmentVariable("ZELMORA_FEED_TONE")).dir().filePath("private-server.sh");
    return ChildProcess(Arguments({script, "start", PulseDir()})).wait() == 0;
}

long PulseServerPid() {
    QFile file(PulseDir() + "/pulse/pid");
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // toLong() gives 0 for text that is no number, so an empty or garbled pid file reads like a
    // missing one.
    return file.readAll().trimmed().toLong();
}

FrozenPulseServer::FrozenPulseServer() {
    const long pid = PulseServerPid();
    // The pid must be above 0, since kill() takes 0 and negative numbers as process groups, the
    // test's own among them. m_pid is set only once the signal went out, so the destructor resumes
    // nothing it did not stop.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), SIGSTOP) == 0) {
        m_pid = pid;
    }
}

FrozenPulseServer::~FrozenPulseServer() {
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGCONT);
    }
}

std::optional<QString> Pactl(const QStringList& arguments) {
    ChildProcess pactl(Arguments(QStringList{"/usr/bin/pactl"} + arguments));
    // Read to the end before waiting: a child that fills its output pipe blocks until somebody
    // reads, and would never exit. A command that succeeds without output gives an empty string,
    // not nullopt.
    const std::string output = pactl.readAll();
    if (pactl.wait() != 0) {
        return std::nullopt;
    }
    return QString::fromStdString(output).trimmed();
}

namespace {

struct DrySpell {
    double from = 0;    // seconds since the epoch
    double until = -1;  // likewise; below 0 while the feed was still dry at its log's end
};

// The spells in which the feed into `sink` ran dry, those that lasted until `origin` or later;
// nothing when it left no log.
std::optional<std::vector<DrySpell>> FeedDrySpells(double origin, const QString& sink) {
    QFile file(PulseDir() + "/feed-" + sink + ".log");
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    std::vector<DrySpell> spells;
    // Below 0 while no spell is open. "underrun 12.5" followed by "started 13.0" gives the spell
    // 12.5 to 13.0; a start with no underrun before it, such as the feed's first, adds nothing.
    double dryAt = -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2) {
            continue;
        }
        const double at = words[1].toDouble();
        if (words[0] == "underrun") {
            dryAt = at;
        } else if (words[0] == "started" && dryAt >= 0) {
            // The spell's end decides, not its beginning: with origin 100, a spell from 99.5 to
            // 100.2 is kept, and FeedDropoutsSince tells it as "-0.500 s for 0.700 s".
            if (at >= origin) {
                spells.push_back({dryAt, at});
            }
            dryAt = -1;
        }
    }
    // A spell still open at the log's end is kept whatever the origin, as it has not ended before
    // it.
    if (dryAt >= 0) {
        spells.push_back({dryAt, -1});
    }
    return spells;
}

double SecondsSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

}  // namespace

std::string FeedDropoutsSince(std::chrono::system_clock::time_point origin, const QString& sink) {
    const double from = SecondsSinceEpoch(origin);
    const std::optional<std::vector<DrySpell>> spells = FeedDrySpells(from, sink);
    if (!spells) {
        return "the feed into " + sink.toStdString() + " left no log";
    }
    std::string told;
    for (const DrySpell& spell : *spells) {
        char line[80];
        if (spell.until < 0) {
            std::snprintf(line, sizeof line, "%.3f s (to the end)", spell.from - from);
        } else {
            std::snprintf(line, sizeof line, "%.3f s for %.3f s", spell.from - from,
                          spell.until - spell.from);
        }
        told += (told.empty() ? "" : ", ") + std::string(line);
    }
    return "the feed into " + sink.toStdString() +
           (told.empty() ? " never ran dry" : " ran dry at " + told);
}

bool FeedRanDrySince(std::chrono::system_clock::time_point origin, const QString& sink) {
    const std::optional<std::vector<DrySpell>> spells =
        FeedDrySpells(SecondsSinceEpoch(origin), sink);
    // A missing log counts as not dry, so it cannot excuse a gap in a recording.
    return spells && !spells->empty();
}

bool ToneHeldOrFeedRanDry(const TonePresence& presence,
                          std::chrono::system_clock::time_point origin, const QString& sink) {
    if (presence.throughout()) {
        return true;
    }
    const bool onlySilence =
        presence.windows > 0 &&
        std::all_of(presence.withoutIt.begin(), presence.withoutIt.end(),
                    [](const ToneWindow& w) { return w.holds == ToneWindow::Holds::Silence; });
    return onlySilence && FeedRanDrySince(origin, sink);
}

std::unique_ptr<ChildProcess> RunShell(const QString& commandLine) {
    return std::make_unique<ChildProcess>(Arguments({"/bin/sh", "-c", commandLine}));
}

std::unique_ptr<ChildProcess> FeedTone(int frequency) {
    return FeedToneInto("zelmora_null", frequency);
}

std::unique_ptr<ChildProcess> FeedToneInto(const QString& sink, int frequency) {
    // The feed program becomes $0 and its arguments "$@", so paths with spaces need no quoting.
    // exec puts the feed in the shell's place, so the ChildProcess holds the feed itself and not a
    // shell around it.
    auto feed = std::make_unique<ChildProcess>(Arguments(
        {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null",
         qEnvironmentVariable("ZELMORA_FEED_TONE"), PulseDir(), QString::number(frequency), sink}));
    // Waits for the feed's first line, so the tone is playing on return. Any other line only
    // warns, and the caller still gets the process.
    if (feed->readLine() != "playing") {
        qWarning("the tone feed into %s did not start", qPrintable(sink));
    }
    return feed;
}

std::unique_ptr<ChildProcess> PlayTone(const QStringList& arguments) {
    auto player = std::make_unique<ChildProcess>(
        Arguments(QStringList{qEnvironmentVariable("ZELMORA_PLAY_TONE")} + arguments), true);
    if (player->readLine() != "playing") {
        qWarning("the player %s did not start", qPrintable(arguments.join(' ')));
    }
    return player;
}
