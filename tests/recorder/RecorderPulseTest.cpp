// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "PulseCaptureSystem.h"
#include "PulseServer.h"
#include "RecordedSound.h"
#include "RecorderFixture.h"

namespace {

using namespace std::chrono_literals;

const QString kMonitor = "Monitor of Zelmora-Null";
const QString kNullSinkModule =
    "module-null-sink sink_name=zelmora_null rate=44100 channels=2 "
    "sink_properties=device.description=Zelmora-Null";

// The take holds the feed's 440 Hz tone all through, or lacks it only in silence while the feed
// ran dry: the sink then played silence, the feed's fault, not the recorder's. Where it does not,
// says what it holds there instead, and when the feed ran dry. A take without the tone is kept in
// the test's home, to be listened to.
::testing::AssertionResult HoldsTheTone(const QString& path,
                                        std::chrono::system_clock::time_point pressed) {
    const RecordedSound mp3 = ReadRecording(path);
    const TonePresence presence = mp3.tonePresence(440);
    if (!ToneHeldOrFeedRanDry(presence, pressed)) {
        QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const QString kept = QDir::home().filePath(name.replace('/', '-') + ".mp3");
        QFile::remove(kept);
        return ::testing::AssertionFailure()
               << presence << "\n"
               << FeedDropoutsSince(pressed) << ", in seconds after the Record press\n"
               << (QFile::copy(path, kept) ? "the take is kept as " + kept.toStdString()
                                           : std::string("the take could not be kept"));
    }
    // Measured over a take that is the tone throughout, the frequency says the rate is right.
    if (const double frequency = mp3.frequency(); std::abs(frequency - 440) > 2) {
        return ::testing::AssertionFailure()
               << "the tone throughout, but at " << frequency << " Hz";
    }
    return ::testing::AssertionSuccess();
}

// Records from the private server through the real capture layer.
class PulseServerRecording : public RecorderFixture {
protected:
    void SetUp() override {
        // A process group of its own: when the test freezes itself, the group it was started in
        // may be orphaned (no parent in the session outside it), and there every exit of another
        // member while one is stopped makes the kernel send the group SIGHUP.
        ::setpgid(0, 0);
        RecorderFixture::SetUp();
        ASSERT_FALSE(PulseDir().isEmpty()) << "run by ctest, with the private sound server";
        ASSERT_TRUE(Pactl({"info"})) << "the private sound server does not answer";
    }

    CaptureSystem& captureSystem() override { return pulse; }

    // Chosen as the window chooses an input, by its name, and kept ready for the Record press
    // as the window has it kept: returns once the stream kept ready waits on it.
    void selectSource(const QString& description) {
        const std::vector<CaptureSource> sources = pulse.sources();
        const auto found = std::find_if(sources.begin(), sources.end(), [&](const auto& s) {
            return s.description == description.toStdString();
        });
        ASSERT_NE(found, sources.end()) << "no source " << description.toStdString();
        source = found->name;
        recorder->keepReady(source);
        ASSERT_TRUE(RunEventsUntil([] {
            return Pactl({"list", "source-outputs"}).value_or(QString()).contains("Corked: yes");
        })) << "no stream kept ready on "
            << source;
    }

    // Runs the user-interface thread for `duration`, or until the recording ended.
    void runFor(std::chrono::milliseconds duration) {
        RunEventsUntil([this] { return !window.recording; }, duration);
    }

    PulseCaptureSystem pulse;
};

// The null sink's monitor, while a tone is played into the sink in real time.
class PulseRecording : public PulseServerRecording {
protected:
    void SetUp() override {
        PulseServerRecording::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        feed = FeedTone();  // returns once the monitor carries the tone
        selectSource(kMonitor);
    }

    void TearDown() override {
        RecorderFixture::TearDown();
        feed.reset();
    }

    // Record pressed; when, by the wall clock, as the feed's log tells time.
    void press() {
        pressedAt = std::chrono::system_clock::now();
        recorder->start(job());
    }

    // Record pressed, and the first progress waited for: the sound began after the press and,
    // by that progress's arrival, the sound it tells ago. A slow build reaches the sound later
    // after the press, and no file can hold what came before.
    void pressUntilTheSound(std::chrono::steady_clock::time_point& soundBy) {
        using Clock = std::chrono::steady_clock;
        press();
        ASSERT_TRUE(RunEventsUntil([this] { return !window.progress.empty(); }));
        soundBy =
            Clock::now() - std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(window.progress.front().seconds()));
    }

    std::unique_ptr<ChildProcess> feed;
    std::chrono::system_clock::time_point pressedAt;
};

TEST_F(PulseRecording, ThreeSecondsOfTheToneDecodeTo440HzAndThreeSeconds) {
    // Against the time the recording really ran. It began by the first progress's arrival less
    // the sound that progress tells (on a loaded machine the device may open well after the
    // press, and no file can hold what came before). It ended when Stop took in what the source
    // had delivered: after the event loop handed back control, which on a loaded machine comes
    // later than asked (the recorder rightly keeps that sound too), and before Stop returned.
    using Clock = std::chrono::steady_clock;
    const auto pressed = Clock::now();
    Clock::time_point soundBy;
    ASSERT_NO_FATAL_FAILURE(pressUntilTheSound(soundBy));
    runFor(
        std::chrono::duration_cast<std::chrono::milliseconds>(3000ms - (Clock::now() - soundBy)));
    const double shortest = std::chrono::duration<double>(Clock::now() - soundBy).count();
    stop();
    const double wall = std::chrono::duration<double>(Clock::now() - pressed).count();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_GT(mp3.seconds(), 3.0 - 0.15);
    EXPECT_GE(mp3.seconds(), shortest - 0.15) << "the sound ran at least " << shortest << " s";
    EXPECT_LE(mp3.seconds(), wall + 0.15) << "the press was " << wall << " s before Stop returned";
    EXPECT_TRUE(HoldsTheTone(path(), pressedAt));
}

// The chosen source goes away while another source goes on playing 880 Hz: the recording
// ends with its message, and not a moment of the other source reaches the file.
TEST_F(PulseRecording, SourceUnloadedMidRecordingEndsItCleanly) {
    const std::optional<QString> other =
        Pactl({"load-module", "module-null-sink", "sink_name=zelmora_other", "rate=44100",
               "channels=2", "sink_properties=device.description=Zelmora-Other"});
    ASSERT_TRUE(other);
    const auto otherFeed = FeedToneInto("zelmora_other", 880);
    selectSource(kMonitor);  // by its name, which the new source does not move

    press();
    runFor(1500ms);
    const QString modules = Pactl({"list", "short", "modules"}).value_or(QString());
    const QRegularExpression nullSink("^(\\d+)\\s+module-null-sink\\s+sink_name=zelmora_null",
                                      QRegularExpression::MultilineOption);
    const QString module = nullSink.match(modules).captured(1);
    ASSERT_FALSE(module.isEmpty()) << modules.toStdString();
    ASSERT_TRUE(Pactl({"unload-module", module}));
    runFor(3000ms);  // time to hear another source, had the stream moved
    const bool ended = idle();
    Pactl({"unload-module", *other});
    Pactl(QStringList{"load-module"} + kNullSinkModule.split(' '));

    ASSERT_TRUE(ended);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("The input was unplugged or switched off"))
        << window.messages[0].toStdString();
    EXPECT_EQ(window.playerUrls.back(), path());
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 1.5, 0.2);
    EXPECT_TRUE(HoldsTheTone(path(), pressedAt));
    EXPECT_LT(mp3.toneLevel(880), 0.01 * mp3.toneLevel(440));
}

// The take holds all the sound captured before the server went: from the sound's beginning (a
// loaded machine begins it well after the press, and no file can hold what came before) up to
// the kill. Checked against the press alone, a start half a second late looked like a lost
// half-filled buffer.
TEST_F(PulseRecording, ServerKilledMidRecordingEndsItCleanly) {
    using Clock = std::chrono::steady_clock;
    const auto pressed = Clock::now();
    Clock::time_point soundBy;
    ASSERT_NO_FATAL_FAILURE(pressUntilTheSound(soundBy));
    runFor(
        std::chrono::duration_cast<std::chrono::milliseconds>(1500ms - (Clock::now() - soundBy)));
    const long server = PulseServerPid();
    ASSERT_GT(server, 0);
    const double shortest = std::chrono::duration<double>(Clock::now() - soundBy).count();
    ::kill(static_cast<pid_t>(server), SIGKILL);
    const double wall = std::chrono::duration<double>(Clock::now() - pressed).count();
    const bool ended = idle();
    feed.reset();
    const bool restarted = StartPulseServer();

    ASSERT_TRUE(ended);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("stopped delivering sound"))
        << window.messages[0].toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    // Less the fragment the server held when it went, which it took with it.
    EXPECT_GE(mp3.seconds(), shortest - 0.2) << "the sound ran at least " << shortest << " s";
    EXPECT_LE(mp3.seconds(), wall + 0.15) << "the press was " << wall << " s before the kill";
    EXPECT_TRUE(HoldsTheTone(path(), pressedAt));
    EXPECT_TRUE(restarted);
}

// The whole process stops for 3 s, as a machine under load may stall it: the server holds the
// sound meanwhile, so nothing is lost and the user is told nothing.
TEST_F(PulseRecording, StallOfThreeSecondsLosesNothing) {
    const auto pressed = std::chrono::steady_clock::now();
    press();
    runFor(1000ms);
    const auto stall = RunShell(QString("kill -STOP %1; sleep 3; kill -CONT %1").arg(::getpid()));
    // Stopped here for 3 s, by the clock.
    const QDeadlineTimer pause(10000ms);
    const auto before = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - before < 2900ms && !pause.hasExpired()) {
        std::this_thread::sleep_for(10ms);
    }
    runFor(2000ms);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    stop();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_TRUE(HoldsTheTone(path(), pressedAt));
    EXPECT_NEAR(mp3.seconds(), wall, 0.15);
}

// A freeze or a suspended source, then Stop: the file holds what the wall clock says, less
// what the message says is missing, and the message's amount is what was really lost. A server
// that stops answering is still frozen when Stop comes: what it never delivered is lost.
struct Freeze {
    const char* name;
    enum { Process, Source, Server } what;
    int seconds;
    double stopAfter;  // seconds after the thaw; 0: Stop pressed during the freeze
};

class PulseFreeze : public PulseRecording, public ::testing::WithParamInterface<Freeze> {};

TEST_P(PulseFreeze, FileAndMessageAgreeWithTheClock) {
    const Freeze freeze = GetParam();
    using Clock = std::chrono::steady_clock;
    const auto pressed = Clock::now();
    Clock::time_point soundBy;
    ASSERT_NO_FATAL_FAILURE(pressUntilTheSound(soundBy));
    ASSERT_TRUE(window.recording);
    double missing = 0;  // seconds the source made no sound, or the server delivered none
    std::optional<FrozenPulseServer> server;  // let go on once the take is finished
    if (freeze.what == Freeze::Process) {
        // This process, the user-interface thread and the recorder's own alike, stops until
        // the shell lets it go on; it reads "frozen" only once it runs again.
        const auto shell =
            RunShell(QString("kill -STOP %1; echo frozen; sleep %2; kill -CONT %1; echo thawed")
                         .arg(::getpid())
                         .arg(freeze.seconds));
        ASSERT_EQ(shell->readLine(), "frozen");
        if (freeze.stopAfter > 0) {  // else the Stop pressed meanwhile comes first at the thaw
            ASSERT_EQ(shell->readLine(), "thawed");
            runFor(std::chrono::milliseconds(static_cast<int>(freeze.stopAfter * 1000)));
        }
    } else if (freeze.what == Freeze::Source) {
        // A monitor follows its sink: suspending the sink suspends the source recorded.
        const auto from = Clock::now();
        ASSERT_TRUE(Pactl({"suspend-sink", "zelmora_null", "1"}));
        runFor(std::chrono::seconds(freeze.seconds));
        ASSERT_TRUE(Pactl({"suspend-sink", "zelmora_null", "0"}));
        missing = std::chrono::duration<double>(Clock::now() - from).count();
        runFor(std::chrono::milliseconds(static_cast<int>(freeze.stopAfter * 1000)));
    } else {
        runFor(1s);  // sound in the take before the server stops answering
        const auto from = Clock::now();
        server.emplace();
        ASSERT_TRUE(server->frozen());
        runFor(std::chrono::seconds(freeze.seconds));
        missing = std::chrono::duration<double>(Clock::now() - from).count();
    }
    ASSERT_TRUE(window.recording) << window.messages.join("|").toStdString();
    const double shortest = std::chrono::duration<double>(Clock::now() - soundBy).count();
    stop();
    const double wall = std::chrono::duration<double>(Clock::now() - pressed).count();
    ASSERT_TRUE(idle());
    server.reset();

    const double lost = LostSecondsTold(window.messages);
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    const FfmpegVerdict verdict = CheckWithFfmpeg(path());
    EXPECT_TRUE(verdict.errors.isEmpty()) << verdict.errors.toStdString();
    std::printf(
        "%s: wall %.3f s (%.3f s from the sound's latest start), file %.3f s (ffprobe "
        "%.3f s), told lost %.3f s, missing %.3f s\n",
        freeze.name, wall, shortest, mp3.seconds(), verdict.seconds, lost, missing);
    EXPECT_TRUE(HoldsTheTone(path(), pressedAt));
    EXPECT_GE(mp3.seconds() + lost, shortest - 0.15) << window.messages.join("|").toStdString();
    EXPECT_LE(mp3.seconds() + lost, wall + 0.15) << window.messages.join("|").toStdString();
    // ffprobe reckons the length from the frames, the encoder's delay and the last frame's
    // padding included: up to some 60 ms more than the sound, never less.
    EXPECT_GE(verdict.seconds, mp3.seconds() - 0.01);
    EXPECT_LE(verdict.seconds, mp3.seconds() + 0.06);
    EXPECT_NEAR(lost, missing, 0.15) << window.messages.join("|").toStdString();
    if (missing == 0) {
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Freezes, PulseFreeze,
    ::testing::Values(Freeze{"ThreeSecondsStopAtTheThaw", Freeze::Process, 3, 0},
                      Freeze{"ThreeSecondsStop100msAfter", Freeze::Process, 3, 0.1},
                      Freeze{"ThreeSecondsStop2sAfter", Freeze::Process, 3, 2},
                      Freeze{"TenSecondsStop100msAfter", Freeze::Process, 10, 0.1},
                      Freeze{"TenSecondsStop2sAfter", Freeze::Process, 10, 2},
                      Freeze{"SourceSuspendedThreeSeconds", Freeze::Source, 3, 1},
                      Freeze{"ServerFrozenStopTwoSecondsIn", Freeze::Server, 2, 0}),
    [](const ::testing::TestParamInfo<Freeze>& info) { return std::string(info.param.name); });

// How far ahead the null sink renders now, and at most, as the server reports it; nothing when
// it cannot be read.
std::optional<std::pair<double, double>> SinkLatencySeconds() {
    const std::optional<QString> sinks = Pactl({"list", "sinks"});
    const QRegularExpressionMatch match =
        QRegularExpression("\\sLatency: (\\d+) usec, configured (\\d+) usec")
            .match(sinks.value_or(QString()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return std::pair(match.captured(1).toDouble() / 1e6, match.captured(2).toDouble() / 1e6);
}

// A take holds the sound from the press of Record to the press of Stop: as long as the time
// between them, with the tone where it began, so that sound lost at the start and sound from
// before the press would both show. The tone begins on cue after Record, played into the null
// sink by a player with the buffer it asks for (with the server's default one the sink renders
// two seconds at a time), or written in real time into a pipe source, which is not a monitor.
struct Take {
    const char* name;
    const char* latency;  // of the player; nullptr: the pipe source
};

class PulseTake : public PulseServerRecording, public ::testing::WithParamInterface<Take> {};

TEST_P(PulseTake, HoldsTheSoundFromRecordToStop) {
    using Clock = std::chrono::steady_clock;
    const Take take = GetParam();
    std::string source = "zelmora_null.monitor";
    std::optional<QString> pipeModule;
    std::unique_ptr<ChildProcess> player;
    if (take.latency != nullptr) {
        player = PlayTone({"zelmora_null", take.latency});
    } else {
        const QString fifo = PulseDir() + "/zelmora-pipe";
        pipeModule = Pactl({"load-module", "module-pipe-source", "source_name=zelmora_pipe",
                            "file=" + fifo, "format=s16le", "rate=44100", "channels=2"});
        ASSERT_TRUE(pipeModule);
        player = PlayTone({"--pipe", fifo});
        source = "zelmora_pipe";
    }
    // The input chosen, as the window tells it, and some time before the press: long enough for
    // the sink to have rendered what it had rendered ahead for the player alone.
    recorder->keepReady(source);
    if (take.latency != nullptr) {
        const auto rendersLittleAhead = [] {
            const auto latency = SinkLatencySeconds();
            return latency && latency->first < 0.05 && latency->second < 0.05;
        };
        EXPECT_TRUE(RunEventsUntil(rendersLittleAhead))
            << "the sink renders up to "
            << SinkLatencySeconds().value_or(std::pair(-1.0, -1.0)).second << " s ahead";
    }

    const auto pressed = Clock::now();
    recorder->start({bitrate, path(), source});
    runFor(500ms);
    player->writeLine("tone");
    const QString told = QString::fromStdString(player->readLine());
    ASSERT_TRUE(told.startsWith("tone ")) << told.toStdString();
    const double toneAt =
        told.mid(5).toDouble() - std::chrono::duration<double>(pressed.time_since_epoch()).count();
    // A second of the tone, however late the player's buffer lets it be heard.
    RunEventsUntil(
        [&] { return std::chrono::duration<double>(Clock::now() - pressed).count() > toneAt + 1; });
    const double ran = std::chrono::duration<double>(Clock::now() - pressed).count();
    stop();
    ASSERT_TRUE(idle());
    player.reset();
    if (pipeModule) {
        Pactl({"unload-module", *pipeModule});
    }

    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    const double onset = ToneOnset(mp3);
    std::printf("%-28s take %.3f s for %.3f s between the presses; tone at %.3f s, began %.3f s\n",
                take.name, mp3.seconds(), ran, onset, toneAt);
    EXPECT_NEAR(mp3.seconds(), ran, 0.1);
    EXPECT_NEAR(onset, toneAt, 0.1);
    EXPECT_NEAR(mp3.frequency(), 440, 2);
}

INSTANTIATE_TEST_SUITE_P(Feeds, PulseTake,
                         ::testing::Values(Take{"MonitorOfADefaultBuffer", "default"},
                                           Take{"MonitorOfA20msBuffer", "20"},
                                           Take{"MonitorOfA500msBuffer", "500"},
                                           Take{"SourceThatIsNoMonitor", nullptr}),
                         [](const ::testing::TestParamInfo<Take>& info) {
                             return std::string(info.param.name);
                         });

// Stop after three seconds, on the private server: the take is three seconds to the frame,
// fed by a player with the server's default buffer or with a 20 ms one, and ends on its own.
class PulseStopAfter : public PulseServerRecording,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(PulseStopAfter, ThreeSecondsEndTheTakeAtThreeSeconds) {
    std::unique_ptr<ChildProcess> player = PlayTone({"zelmora_null", GetParam()});
    player->writeLine("tone");
    const std::string heard = player->readLine();
    ASSERT_EQ(heard.rfind("tone ", 0), 0u) << heard;
    recorder->keepReady("zelmora_null.monitor");
    StopCause stoppedBy = StopCause::None;
    QObject::connect(recorder.get(), &Recorder::ended, recorder.get(),
                     [&](const RecordingEnd& end) { stoppedBy = end.stoppedBy; });
    recorder->setStopLimits({3 * kRate, {}, {}});
    recorder->start({bitrate, path(), "zelmora_null.monitor"});
    ASSERT_TRUE(RunEventsUntil([this] { return !recorder->isRecording(); }, 20s));
    player.reset();
    EXPECT_EQ(stoppedBy, StopCause::Duration);
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 3.0, 1152.0 / kRate);
}

INSTANTIATE_TEST_SUITE_P(StopAfter, PulseStopAfter, ::testing::Values("default", "20"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "default" ? "DefaultBuffer"
                                                                         : "Buffer20ms";
                         });

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A Record whose device cannot be had leaves the earlier take exactly as it was: a source
// unplugged since the list was made, and a server that stopped answering.
TEST_F(PulseRecording, DeviceThatCannotBeHadLeavesTheEarlierTakeAsItWas) {
    const QByteArray earlier = "an earlier take";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    PulseCaptureSystem impatient(1000ms);
    Recorder onImpatient(impatient);
    window.follow(onImpatient);
    // The name the list keeps for the source of this description.
    const auto nameOf = [&impatient](const std::string& description) {
        for (const CaptureSource& source : impatient.sources()) {
            if (source.description == description) {
                return source.name;
            }
        }
        return std::string();
    };
    const auto recordAndEnd = [&](const std::string& name) {
        window.messages.clear();
        onImpatient.start({64, path(), name});
        return RunEventsUntil([&] { return !window.recording && !onImpatient.isRecording(); });
    };

    const std::optional<QString> gone =
        Pactl({"load-module", "module-null-sink", "sink_name=zelmora_gone", "rate=44100",
               "channels=2", "sink_properties=device.description=Zelmora-Gone"});
    ASSERT_TRUE(gone);
    const std::string unplugged = nameOf("Monitor of Zelmora-Gone");
    ASSERT_FALSE(unplugged.empty());
    ASSERT_TRUE(Pactl({"unload-module", *gone}));
    ASSERT_TRUE(recordAndEnd(unplugged));
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("input device could not be opened"))
        << window.messages[0].toStdString();
    EXPECT_EQ(Contents(path()), earlier);

    const std::string monitor = nameOf(kMonitor.toStdString());
    ASSERT_FALSE(monitor.empty());
    const long server = PulseServerPid();
    ASSERT_GT(server, 0);
    ::kill(static_cast<pid_t>(server), SIGSTOP);
    const bool ended = recordAndEnd(monitor);
    ::kill(static_cast<pid_t>(server), SIGCONT);
    ASSERT_TRUE(ended);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("input device could not be opened"))
        << window.messages[0].toStdString();
    EXPECT_EQ(Contents(path()), earlier);
}

// With the device open, a file that cannot be recorded into is refused and the device closed
// again: one that another recorder records, which goes on undisturbed, and a named pipe,
// which is never waited on.
TEST_F(PulseRecording, FileThatCannotBeRecordedIntoIsRefused) {
    press();
    runFor(1000ms);
    RecorderLog otherWindow;
    Recorder other(pulse);
    otherWindow.follow(other);
    const auto refused = [&](const QString& told) {
        otherWindow.messages.clear();
        other.start(job());
        EXPECT_TRUE(RunEventsUntil([&] { return !otherWindow.recording && !other.isRecording(); }));
        ASSERT_EQ(otherWindow.messages.size(), 1);
        EXPECT_TRUE(otherWindow.messages[0].contains(told))
            << otherWindow.messages[0].toStdString();
    };
    refused(path() + " is being recorded by another program");
    runFor(500ms);
    stop();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 1.5, 0.2);
    EXPECT_TRUE(HoldsTheTone(path(), pressedAt));

    outputPath = folder.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(outputPath).constData(), 0600), 0);
    refused(outputPath + " is a named pipe, not a regular file");
}

// The decoded take holds `recorded` seconds of sound, then at most the padding the encoder ends
// its last frame with, delayed by the decoder (1152 + 529 frames).
::testing::AssertionResult LastsAsLongAs(const RecordedSound& mp3, double recorded) {
    const double padding = (1152.0 + 529) / 44100;
    if (mp3.seconds() >= recorded - 1e-3 && mp3.seconds() <= recorded + padding) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "decoded " << mp3.seconds() << " s for " << recorded << " s recorded";
}

// Pause and resume within one take, the null sink's monitor fed by a player with the server's
// default buffer or a 20 ms one: 440 Hz before the pause; during it the player goes, the sink
// plays silence, then another player starts 880 Hz. The file is one stream of the two stretches
// recorded, the second tone only after the cut, nothing of the pause, no loss told.
class PulsePause : public PulseServerRecording, public ::testing::WithParamInterface<const char*> {
protected:
    // A player of `frequency` into the null sink, once its tone is heard.
    std::unique_ptr<ChildProcess> playHeard(int frequency) {
        std::unique_ptr<ChildProcess> player =
            PlayTone({"zelmora_null", GetParam(), QString::number(frequency)});
        player->writeLine("tone");
        const QString told = QString::fromStdString(player->readLine());
        EXPECT_TRUE(told.startsWith("tone ")) << told.toStdString();
        const double toneAt = told.mid(5).toDouble();
        RunEventsUntil([&] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count() > toneAt + 0.05;
        });
        return player;
    }
    // The take's own figure of the sound recorded, from its progress.
    double recorded() const { return recorder->progress().seconds(); }
};

TEST_P(PulsePause, GoesOnInTheSameFileWithNothingOfThePause) {
    source = "zelmora_null.monitor";
    recorder->keepReady(source);
    std::unique_ptr<ChildProcess> player = playHeard(440);
    // Two seconds from the first sound, as the first progress tells it, to the pause.
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point from) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
    };
    const auto pressed = Clock::now();
    recorder->start(job());
    ASSERT_TRUE(RunEventsUntil([this] { return !window.progress.empty(); }));
    const auto soundBy =
        Clock::now() - std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(window.progress.front().seconds()));
    RunEventsUntil([] { return false; }, 2000ms - since(soundBy));
    // The sound began after the Record press and no later than the first progress tells: the
    // cut lies between the two reckonings of the moment the Pause is pressed (measured, not the
    // one aimed at: a busy machine presses late).
    const auto secondsSince = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    const double atLeast = secondsSince(soundBy);
    const double atMost = secondsSince(pressed);
    recorder->pause();
    EXPECT_TRUE(recorder->isPaused());
    // Held, the monitor's stream stays, corked, so that its sink renders no further ahead.
    EXPECT_TRUE(RunEventsUntil([] {
        return Pactl({"list", "source-outputs"}).value_or(QString()).contains("Corked: yes");
    }));
    const auto pausedAt = Clock::now();
    player.reset();
    player = playHeard(880);
    RunEventsUntil([] { return false; }, 3000ms - since(pausedAt));
    const double cut = recorded();
    // A monitor hands over what its sink renders ahead, a fragment (100 ms) at most, which a
    // player with the server's default buffer has it render: at each press the edge may move by
    // that much, as a take's start and end do.
    const double slack = std::string(GetParam()) == "default" ? 0.2 : 0.1;
    EXPECT_GE(cut, atLeast - slack);
    EXPECT_LE(cut, atMost + slack);
    const auto resumedAt = Clock::now();
    recorder->resume();
    EXPECT_EQ(recorder->state(), Recorder::State::Recording);
    RunEventsUntil([] { return false; }, 2000ms);
    const double resumedFor = std::chrono::duration<double>(Clock::now() - resumedAt).count();
    stop();
    ASSERT_TRUE(idle());
    player.reset();

    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"Recording.mp3"});
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    // As long as the sound recorded, the two stretches, but for the last frame's padding.
    EXPECT_TRUE(LastsAsLongAs(mp3, window.progress.back().seconds()));
    // Against the presses.
    EXPECT_NEAR(mp3.seconds(), cut + resumedFor, slack) << "resumed for " << resumedFor << " s";
    EXPECT_GE(mp3.seconds(), atLeast + resumedFor - slack);
    EXPECT_LE(mp3.seconds(), atMost + resumedFor + slack);
    // 440 Hz up to the cut, 880 Hz after it, the window across the cut aside; no silence.
    const TonePresence first = mp3.tonePresence(440);
    const TonePresence second = mp3.tonePresence(880);
    for (const ToneWindow& without : first.withoutIt) {
        EXPECT_GT(without.at, cut - 0.1 - 1e-6) << first;
    }
    for (const ToneWindow& without : second.withoutIt) {
        EXPECT_LT(without.at, cut + 1e-6) << second;
    }
    EXPECT_GT(first.windows, 30U);
}

INSTANTIATE_TEST_SUITE_P(Feeds, PulsePause, ::testing::Values("default", "20"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("PlayerBuffer") + info.param;
                         });

// A source that is no monitor is let go of while paused: the desktop sees no stream on it. One
// unplugged meanwhile ends the take at the resume, with its message; the file plays.
TEST_F(PulseServerRecording, PauseSourceUnpluggedMeanwhileEndsTheTakeAtResume) {
    const QString fifo = PulseDir() + "/zelmora-pause-pipe";
    const std::optional<QString> module =
        Pactl({"load-module", "module-pipe-source", "source_name=zelmora_pause_pipe",
               "file=" + fifo, "format=s16le", "rate=44100", "channels=2"});
    ASSERT_TRUE(module);
    std::unique_ptr<ChildProcess> player = PlayTone({"--pipe", fifo});
    player->writeLine("tone");
    source = "zelmora_pause_pipe";
    recorder->start(job());
    ASSERT_TRUE(RunEventsUntil([&] { return recorder->progress().seconds() >= 1.0; }));
    recorder->pause();
    EXPECT_TRUE(RunEventsUntil([] {
        return Pactl({"list", "short", "source-outputs"}).value_or("-").isEmpty();
    })) << Pactl({"list", "source-outputs"}).value_or(QString()).toStdString();
    const double held = recorder->progress().seconds();
    ASSERT_TRUE(Pactl({"unload-module", *module}));
    player.reset();
    RunEventsUntil([] { return false; }, 300ms);
    EXPECT_TRUE(recorder->isPaused()) << "a closed stream hears nothing of its source";
    recorder->resume();
    ASSERT_TRUE(idle());
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("The input was unplugged or switched off"))
        << window.messages[0].toStdString();
    EXPECT_EQ(window.playerUrls.back(), path());
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    // All recorded before the pause: the figures at its end, which the last buffer's
    // encoding may have brought after the progress read at the pause.
    EXPECT_TRUE(LastsAsLongAs(mp3, window.progress.back().seconds()));
    EXPECT_GE(mp3.seconds(), held - 1e-3);
    EXPECT_TRUE(CheckWithFfmpeg(path()).errors.isEmpty());
}

}  // namespace
