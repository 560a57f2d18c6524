// SPDX-License-Identifier: GPL-3.0-or-later
// The input and the computer's sound recorded together on the private server: the "input" is
// the monitor of a sink of its own playing tone A, the computer's sound the default output
// playing tone B; each in real time, on the server's clock.
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "PulseCaptureSystem.h"
#include "PulseServer.h"
#include "RecordedSound.h"
#include "RecorderFixture.h"
#include "SoundMix.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kVoiceTone = 660;
constexpr int kComputerTone = 1000;
constexpr int kOtherOutputTone = 1500;
constexpr int kPlayerTone = 440;  // tests/pulse/PlayTone.cpp's

// The amplitude (full scale 1) of `frequency` in the first channel's frames [first, first + n).
double LevelAt(const DecodedMp3& sound, size_t first, size_t n, double frequency) {
    const double w = 2 * std::numbers::pi * frequency / static_cast<double>(sound.sampleRate);
    double re = 0;
    double im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = sound.samples[(first + i) * sound.channels] / 32768.0;
        re += x * std::cos(w * static_cast<double>(i));
        im -= x * std::sin(w * static_cast<double>(i));
    }
    return 2 * std::hypot(re, im) / static_cast<double>(n);
}

// Where the 100 ms windows of [from, to) seconds without `frequency` (its level under a
// quarter of the feed's) start, in seconds.
std::vector<double> StartsWithout(const RecordedSound& mp3, double frequency, double from,
                                  double to) {
    const DecodedMp3& sound = mp3.decoded;
    const auto window = static_cast<size_t>(sound.sampleRate / 10);
    const size_t frames = sound.samples.size() / sound.channels;
    std::vector<double> starts;
    for (auto first = static_cast<size_t>(from * sound.sampleRate);
         first + window <= frames && first < to * sound.sampleRate; first += window) {
        if (LevelAt(sound, first, window, frequency) < 0.125 / 4) {
            starts.push_back(static_cast<double>(first) / sound.sampleRate);
        }
    }
    return starts;
}

// The same as "at 1.3 s" lines; empty when it is in every one.
std::string WindowsWithout(const RecordedSound& mp3, double frequency, double from, double to) {
    std::string missing;
    for (const double start : StartsWithout(mp3, frequency, from, to)) {
        missing += " at " + std::to_string(start) + " s";
    }
    return missing;
}

// Where `frequency` ends in the take, in seconds: the end of the last 50 ms that hold it,
// to 10 ms.
double ToneEnd(const RecordedSound& mp3, double frequency) {
    const DecodedMp3& sound = mp3.decoded;
    const auto window = static_cast<size_t>(sound.sampleRate / 20);
    const auto step = static_cast<size_t>(sound.sampleRate / 100);
    const size_t frames = sound.samples.size() / sound.channels;
    for (size_t end = frames; end >= window; end -= std::min(step, end)) {
        if (LevelAt(sound, end - window, window, frequency) >= 0.125 / 4) {
            return static_cast<double>(end) / sound.sampleRate;
        }
    }
    return 0;
}

// How far the computer's side runs behind the voice, in seconds: its queue.
constexpr double kComputerLag = static_cast<double>(SoundMix::kTargetFrames) / CaptureFormat::kRate;

// The streams playing into `sink` (their indexes), as the server lists them.
QStringList InputsOf(const QString& sink) {
    QString index;
    for (const QString& line : Pactl({"list", "short", "sinks"}).value_or(QString()).split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() > 1 && fields[1] == sink) {
            index = fields[0];
        }
    }
    QStringList inputs;
    for (const QString& line :
         Pactl({"list", "short", "sink-inputs"}).value_or(QString()).split('\n')) {
        const QStringList fields = line.split('\t');
        if (!index.isEmpty() && fields.size() > 1 && fields[1] == index) {
            inputs.push_back(fields[0]);
        }
    }
    return inputs;
}

// Either side going away mid-take (its sink unloaded): the take goes on with the other and
// says, at Stop, in plain words, what was lost and when.
struct SideUnplugged {
    QString voice;  // the input's sink
    int voiceTone;
    QString unplugged;  // the sink taken away a second in
    int lostTone;       // its tone, up to then
    int staysTone;      // the other side's, in every window to the end
    QString told;
};

const SideUnplugged kComputerUnplugged{
    "zelmora_voice",
    kVoiceTone,
    "zelmora_computer",
    kComputerTone,
    kVoiceTone,
    "The computer's sound was lost at 0:01 (its output was unplugged or switched off); the "
    "recording went on with the input alone."};
// The input is the monitor of the default-output case's sink, made already, so that the sinks
// the next cases need are all still there.
const SideUnplugged kVoiceUnplugged{
    "zelmora_other",
    kOtherOutputTone,
    "zelmora_other",
    kOtherOutputTone,
    kComputerTone,
    "The input was lost at 0:01 (it was unplugged or switched off); the recording went on with "
    "the computer's sound alone."};

// The sinks and their feeds are the test program's, made as a case first needs them (a feed
// takes some two seconds to come through a new sink) and kept for the next; a case that
// unplugs one has it made again by the next that needs it.
struct Output {
    QString module;
    std::unique_ptr<ChildProcess> feed;
};

class MixRecording : public RecorderFixture {
protected:
    static void TearDownTestSuite() {
        Pactl({"set-default-sink", "zelmora_null"});
        for (auto& [name, output] : outputs) {
            output.feed.reset();
            Pactl({"unload-module", output.module});
        }
        outputs.clear();
    }

    void SetUp() override {
        RecorderFixture::SetUp();
        ASSERT_FALSE(PulseDir().isEmpty()) << "run by ctest, with the private sound server";
        ASSERT_TRUE(play("zelmora_voice", kVoiceTone));
        ASSERT_TRUE(play("zelmora_computer", kComputerTone));
        ASSERT_TRUE(Pactl({"set-default-sink", "zelmora_computer"}));
        source = "zelmora_voice.monitor";
    }

    // A sink of its own playing `tone`, made unless it is there.
    static bool play(const QString& name, int tone) {
        if (outputs.count(name) != 0) {
            return true;
        }
        const std::optional<QString> loaded =
            Pactl({"load-module", "module-null-sink", "sink_name=" + name, "rate=44100",
                   "channels=2", "sink_properties=device.description=" + name});
        if (!loaded) {
            return false;
        }
        outputs[name] = {*loaded, FeedToneInto(name, tone)};
        // The server moves a stream that plays into the default output along with the
        // default when it changes, unless the stream was moved to its sink by hand, as a user
        // chooses an output for a player (a move to the sink it plays into already does not
        // count): each feed is moved out and back, so that it stays in its own sink.
        const QStringList inputs = InputsOf(name);
        return inputs.size() == 1 && Pactl({"move-sink-input", inputs[0], "zelmora_null"}) &&
               Pactl({"move-sink-input", inputs[0], name});
    }

    static void unplug(const QString& name) {
        const auto found = outputs.find(name);
        if (found != outputs.end()) {
            found->second.feed.reset();
            // Its player may outlive the feed's script a moment: the sink goes only once that
            // stream has, which the server would otherwise keep elsewhere and bring back into
            // a sink of the same name.
            RunEventsUntil([&] { return InputsOf(name).isEmpty(); });
            Pactl({"unload-module", found->second.module});
            outputs.erase(found);
        }
    }

    CaptureSystem& captureSystem() override { return pulse; }

    void sideUnplugged(const SideUnplugged& row);

    // Record pressed with the computer's sound; returns when the first sound has come, by
    // then the time that sound tells ago.
    Clock::time_point pressUntilTheSound() {
        RecordingJob mixed = job();
        mixed.withComputerSound = true;
        recorder->start(mixed);
        EXPECT_TRUE(RunEventsUntil([this] { return !window.progress.empty(); }));
        if (window.progress.empty()) {
            return Clock::now();
        }
        return Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(window.progress.front().seconds()));
    }

    void runFor(std::chrono::milliseconds duration) {
        RunEventsUntil([this] { return !window.recording; }, duration);
    }

    // The last figures of the take's end.
    double recordedSeconds() const {
        return window.progress.empty() ? 0 : window.progress.back().seconds();
    }

    PulseCaptureSystem pulse;
    static inline std::map<QString, Output> outputs;
};

// A few seconds prove what twenty would: the steering moves the ratio by a few parts per
// million a second, which no window of a take shows; the hour is the stand-in clocks' test.
TEST_F(MixRecording, BothTonesInEveryWindowAndTheInputsTime) {
    const Clock::time_point pressed = Clock::now();
    const Clock::time_point soundBy = pressUntilTheSound();
    runFor(
        std::chrono::duration_cast<std::chrono::milliseconds>(2000ms - (Clock::now() - soundBy)));
    const double shortest = std::chrono::duration<double>(Clock::now() - soundBy).count();
    stop();
    const double wall = std::chrono::duration<double>(Clock::now() - pressed).count();
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    // Each side's level, as the status shows it: both tones at some 0.09 of full scale.
    const auto heard = std::find_if(
        window.progress.begin(), window.progress.end(), [](const RecordingProgress& p) {
            return p.withComputerSound && p.peak[0] > 0.05f && p.computerPeak[0] > 0.05f;
        });
    float loudest = 0;
    float loudestComputer = 0;
    for (const RecordingProgress& p : window.progress) {
        loudest = std::max(loudest, p.peak[0]);
        loudestComputer = std::max(loudestComputer, p.computerPeak[0]);
    }
    EXPECT_NE(heard, window.progress.end())
        << "no progress told both sides' levels: at most " << loudest << " and " << loudestComputer;
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    // The input's time, then what the computer made before the Stop: its side runs a quarter
    // of a second behind, so that its deliveries never run dry, and its last sound comes after
    // the input's, its tone reaching to within a fragment of the Stop.
    const double voiceEnd = ToneEnd(mp3, kVoiceTone);
    const double computerEnd = ToneEnd(mp3, kComputerTone);
    EXPECT_GE(voiceEnd, shortest - 0.1);
    // The queue the drain empties at the Stop is the lag, a little shorter under load; without
    // the drain the computer's tone would end with the voice's.
    EXPECT_GE(computerEnd - voiceEnd, kComputerLag - 0.15)
        << "the input to " << voiceEnd << " s, the computer to " << computerEnd << " s";
    EXPECT_LE(mp3.seconds(), wall + kComputerLag + 0.1);
    // The take's time as told, to the encoder's end padding and the decoder's delay.
    EXPECT_NEAR(mp3.seconds(), recordedSeconds(), (1152.0 + 529) / kRate);
    EXPECT_EQ(WindowsWithout(mp3, kVoiceTone, 0, voiceEnd - 0.1), "");
    EXPECT_EQ(WindowsWithout(mp3, kComputerTone, 0.3, 1e9), "");
}

// Pause and Resume in a mixed take: both sides are held together and go on together. Both
// tones on both sides of the cut, nothing of the pause in the file, no loss told.
TEST_F(MixRecording, PausedAndResumedBothSidesGoOnTogether) {
    pressUntilTheSound();
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().seconds() >= 1.0; }));
    recorder->pause();
    ASSERT_TRUE(recorder->isPaused());
    const double cut = recorder->progress().seconds();
    // Both streams held: their sinks render no further ahead meanwhile.
    EXPECT_TRUE(RunEventsUntil([] {
        return Pactl({"list", "source-outputs"}).value_or(QString()).count("Corked: yes") == 2;
    })) << Pactl({"list", "source-outputs"}).value_or(QString()).toStdString();
    runFor(500ms);
    const Clock::time_point resumedAt = Clock::now();
    recorder->resume();
    ASSERT_TRUE(RunEventsUntil([&] { return recorder->progress().seconds() >= cut + 1.0; }));
    const double resumedFor = std::chrono::duration<double>(Clock::now() - resumedAt).count();
    const double voiced = recordedSeconds();  // the input's time so far
    stop();
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    // The take's time as told, then at most the encoder's last frame's padding, delayed by the
    // decoder.
    EXPECT_GE(mp3.seconds(), recordedSeconds() - 1e-3);
    EXPECT_LE(mp3.seconds(), recordedSeconds() + (1152.0 + 529) / kRate);
    // The two stretches and the computer's last quarter of a second; a monitor may hand over a
    // fragment its sink rendered ahead at each edge.
    EXPECT_GE(mp3.seconds(), cut + 1.0 + kComputerLag - 0.1);
    EXPECT_LE(mp3.seconds(), cut + resumedFor + kComputerLag + 0.2);
    // Each tone in every window but the one across its own cut, where its phase jumps: the
    // input's at the cut, the computer's its lag later.
    // The computer's queue at the Stop, written after the input's last, may hold more than the
    // lag it is steered to: the input is looked for up to its own time.
    for (const double start : StartsWithout(mp3, kVoiceTone, 0, voiced - 0.1)) {
        EXPECT_NEAR(start, cut - 0.05, 0.1) << WindowsWithout(mp3, kVoiceTone, 0, 1e9);
    }
    for (const double start : StartsWithout(mp3, kComputerTone, 0.3, 1e9)) {
        EXPECT_NEAR(start, cut + kComputerLag - 0.05, 0.15)
            << WindowsWithout(mp3, kComputerTone, 0.3, 1e9);
    }
}

// Headphones plugged in: the default output changes mid-take and the computer's side follows
// it; the input goes on without a gap.
TEST_F(MixRecording, FollowsTheDefaultOutputWithNoGapInTheInput) {
    ASSERT_TRUE(play("zelmora_other", kOtherOutputTone));
    pressUntilTheSound();
    runFor(1000ms);
    const double changedAt = window.progress.back().seconds();
    ASSERT_TRUE(Pactl({"set-default-sink", "zelmora_other"}));
    runFor(1500ms);
    const double voiced = recordedSeconds();  // the input's time so far
    stop();
    // A fragment of the computer's sound may go missing in the change unsaid; a busy machine may
    // take longer, and then says so.
    EXPECT_TRUE(window.messages.isEmpty() ||
                (window.messages.size() == 1 &&
                 window.messages[0].contains("of the computer's sound is missing")))
        << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_EQ(WindowsWithout(mp3, kVoiceTone, 0, voiced - 0.1), "");
    EXPECT_EQ(WindowsWithout(mp3, kComputerTone, 0.3, changedAt - 0.1), "");
    // Some of a second for the server's event and the new stream, then the new output only.
    EXPECT_EQ(WindowsWithout(mp3, kOtherOutputTone, changedAt + 1.0, 1e9), "");
    // The player's stream may move to the new output with it, as the server chooses: what
    // shows the change is the new output's tone, never heard before it.
    const auto sampleRate = static_cast<double>(mp3.decoded.sampleRate);
    const auto before = static_cast<size_t>((changedAt - 0.4) * sampleRate);
    EXPECT_LT(LevelAt(mp3.decoded, before, static_cast<size_t>(0.3 * sampleRate), kOtherOutputTone),
              0.01);
}

void MixRecording::sideUnplugged(const SideUnplugged& row) {
    ASSERT_TRUE(play(row.voice, row.voiceTone));
    source = (row.voice + ".monitor").toStdString();
    const Clock::time_point pressed = Clock::now();
    const Clock::time_point soundBy = pressUntilTheSound();
    runFor(1000ms);
    if (row.unplugged == "zelmora_computer") {
        ASSERT_TRUE(Pactl({"set-default-sink", row.voice}));
    }
    unplug(row.unplugged);
    runFor(1000ms);
    ASSERT_TRUE(window.recording) << "the take went on";
    const double shortest = std::chrono::duration<double>(Clock::now() - soundBy).count();
    stop();
    const double wall = std::chrono::duration<double>(Clock::now() - pressed).count();
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_EQ(window.messages[0], row.told);
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), recordedSeconds(), (1152.0 + 529) / kRate);
    EXPECT_GE(mp3.seconds(), shortest - 0.1);
    EXPECT_LE(mp3.seconds(), wall + kComputerLag + 0.1);
    EXPECT_EQ(WindowsWithout(mp3, row.lostTone, 0.3, 0.9), "");
    EXPECT_EQ(WindowsWithout(mp3, row.staysTone, 0.3, 1e9), "");
}

// The computer's output goes away and the default falls back to the input's own sink, which
// would record the input twice: the take goes on with the input alone.
TEST_F(MixRecording, TheComputersSideUnpluggedTheTakeGoesOn) {
    sideUnplugged(kComputerUnplugged);
}

// The input goes away: the take goes on with the computer's sound, its clock now.
TEST_F(MixRecording, TheVoiceUnpluggedTheTakeGoesOnWithTheComputersSound) {
    sideUnplugged(kVoiceUnplugged);
}

// The computer's sound from a player with the server's default buffer, for which its sink
// renders two seconds at a time: the server may then start the voice's stream seconds after
// the computer's. What the computer played meanwhile opens the take beside the voice's silence,
// the two then play in step, and the player's tone, begun on cue after Record, is in the take
// from its cue on, never before; the voice from its first sound to the Stop.
TEST_F(MixRecording, APlayerWithTheDefaultBufferIsRecordedBesideTheWholeVoice) {
    unplug("zelmora_computer");
    const std::optional<QString> sink =
        Pactl({"load-module", "module-null-sink", "sink_name=zelmora_computer", "rate=44100",
               "channels=2"});
    ASSERT_TRUE(sink);
    auto player = PlayTone({"zelmora_computer", "default"});
    ASSERT_TRUE(Pactl({"set-default-sink", "zelmora_computer"}));
    const Clock::time_point pressed = Clock::now();
    Clock::time_point soundBy = pressUntilTheSound();
    const Clock::time_point voiceBy = Clock::now();
    // The take's start, as its figures tell it: the earliest of the moments they come, less the
    // time each tells. The computer's sound that opens a take comes with the voice's first
    // buffer, after the first figures.
    const auto reckon = [&] {
        soundBy = std::min(
            soundBy,
            Clock::now() - std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(recorder->progress().seconds())));
    };
    player->writeLine("tone");
    const QString told = QString::fromStdString(player->readLine());
    const double toneWall = told.mid(5).toDouble();
    RunEventsUntil(
        [&] {
            reckon();
            return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() >
                   toneWall + 1;
        },
        10s);
    const double toneAt =
        toneWall - std::chrono::duration<double>(soundBy.time_since_epoch()).count();
    const double shortest = std::chrono::duration<double>(Clock::now() - soundBy).count();
    stop();
    const double wall = std::chrono::duration<double>(Clock::now() - pressed).count();
    player.reset();
    Pactl({"unload-module", *sink});
    ASSERT_TRUE(told.startsWith("tone ")) << told.toStdString();
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    std::printf("the take's first sound %.3f s after the press, the first figures %.3f s\n",
                std::chrono::duration<double>(soundBy - pressed).count(),
                std::chrono::duration<double>(voiceBy - pressed).count());
    EXPECT_GE(mp3.seconds(), shortest - 0.1);
    EXPECT_LE(mp3.seconds(), wall + kComputerLag + 0.1);
    EXPECT_NEAR(mp3.seconds(), recordedSeconds(), (1152.0 + 529) / kRate);
    // In step: the player's tone from a quarter of a second after its cue, as the computer's
    // side is kept, and not before the cue.
    EXPECT_EQ(WindowsWithout(mp3, kPlayerTone, toneAt + 0.4, 1e9), "") << "the tone at " << toneAt;
    const auto rate = static_cast<double>(mp3.decoded.sampleRate);
    EXPECT_LT(LevelAt(mp3.decoded, 0, static_cast<size_t>((toneAt - 0.1) * rate), kPlayerTone),
              0.01)
        << "the tone at " << toneAt;
    // The voice from its first sound to the Stop, wherever the server started it; each side's
    // meter shows its own sound.
    const double voiceEnd = ToneEnd(mp3, kVoiceTone);
    double voiceBegins = 0;
    while (voiceBegins < voiceEnd &&
           !StartsWithout(mp3, kVoiceTone, voiceBegins, voiceBegins + 0.01).empty()) {
        voiceBegins += 0.01;
    }
    EXPECT_GE(voiceEnd, shortest - 0.1);
    EXPECT_EQ(WindowsWithout(mp3, kVoiceTone, voiceBegins, voiceEnd - 0.1), "");
    float loudest = 0;
    float loudestComputer = 0;
    for (const RecordingProgress& p : window.progress) {
        loudest = std::max(loudest, p.peak[0]);
        loudestComputer = std::max(loudestComputer, p.computerPeak[0]);
    }
    EXPECT_GT(loudest, 0.05);
    EXPECT_GT(loudestComputer, 0.05);
}

}  // namespace
