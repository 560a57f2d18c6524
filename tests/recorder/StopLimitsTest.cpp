// SPDX-License-Identifier: GPL-3.0-or-later
// A take ended by a limit on the stand-in's controlled clock, with the real LAME: the file holds
// the sound up to the limit, all of it, and nothing after; the end names the limit.
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "RecordedSound.h"
#include "RecorderFixture.h"
#include "TakeStateFile.h"

namespace {

constexpr double kMp3Frame = 1152.0 / 44100;

uint64_t Seconds(double seconds) {
    return static_cast<uint64_t>(seconds * 44100);
}

// The loudest sample of the first channel between two moments of the take.
int LoudestBetween(const RecordedSound& sound, double from, double to) {
    const auto& samples = sound.decoded.samples;
    const size_t end = std::min(samples.size() / 2, static_cast<size_t>(to * 44100));
    int loudest = 0;
    for (size_t i = static_cast<size_t>(from * 44100); i < end; ++i) {
        loudest = std::max(loudest, std::abs(int{samples[2 * i]}));
    }
    return loudest;
}

class StopLimitsRecording : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        QObject::connect(recorder.get(), &Recorder::ended, recorder.get(),
                         [this](const RecordingEnd& end) { stoppedBy = end.stoppedBy; });
    }

    // The clock moves `step` seconds at a time until the take ends on its own, at most `most`.
    bool runUntilItEnds(double step, double most) {
        for (double t = 0; t < most && capture.capturing(); t += step) {
            capture.advance(Seconds(step));
            QCoreApplication::processEvents();
        }
        return idle();
    }

    StopCause stoppedBy = StopCause::None;
};

// Each limit ends the take where it is reached, whatever the clock's steps.
TEST_F(StopLimitsRecording, DurationEndsTheTakeAtItsFrame) {
    for (const double step : {0.25, 0.7, 1.0}) {
        SCOPED_TRACE(step);
        recorder->setStopLimits({Seconds(3), {}, {}});
        ASSERT_TRUE(record());
        ASSERT_TRUE(runUntilItEnds(step, 6));
        EXPECT_EQ(stoppedBy, StopCause::Duration);
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
        const RecordedSound mp3 = ReadRecording(path());
        ASSERT_TRUE(mp3.ok());
        EXPECT_NEAR(mp3.seconds(), 3.0, kMp3Frame);
        EXPECT_NEAR(window.progress.back().seconds(), 3.0, 1e-9);
        EXPECT_TRUE(mp3.tonePresence(440).throughout());
    }
}

// Two seconds of the tone, then silence: a minute of it ends the take at 1:02, which keeps the
// tone and the whole minute of silence.
TEST_F(StopLimitsRecording, SilenceEndsTheTakeAndKeepsTheSilence) {
    recorder->setStopLimits({{}, {}, Seconds(60)});
    ASSERT_TRUE(record());
    capture.advance(Seconds(2));
    capture.setAmplitude(0);
    ASSERT_TRUE(runUntilItEnds(0.5, 70));
    EXPECT_EQ(stoppedBy, StopCause::Silence);
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 62.0, kMp3Frame);
    EXPECT_GT(LoudestBetween(mp3, 0.1, 1.9), 8000);
    EXPECT_LT(LoudestBetween(mp3, 2.2, 61.9), 50);
}

// A silence limit set in the middle of a silence counts from then: no silence already recorded
// is dropped. A duration set while recording counts from then too.
TEST_F(StopLimitsRecording, LimitsSetWhileRecordingCountFromThen) {
    struct Case {
        const char* name;
        StopLimits limits;
        StopCause cause;
        double endsAt;
    };
    for (const Case& c : {Case{"silence", {{}, {}, Seconds(2)}, StopCause::Silence, 8.0},
                          Case{"duration", {Seconds(2), {}, {}}, StopCause::Duration, 8.0}}) {
        SCOPED_TRACE(c.name);
        capture.setAmplitude(12000);
        ASSERT_TRUE(record());
        capture.advance(Seconds(1));
        capture.setAmplitude(0);
        capture.advance(Seconds(5));
        ASSERT_TRUE(RunEventsUntil([&] { return recorder->progress().frames >= Seconds(6); }));
        recorder->setStopLimits(c.limits);
        if (c.limits.frames) {
            EXPECT_EQ(recorder->framesUntilStop(), std::optional<uint64_t>(Seconds(2)));
        }
        ASSERT_TRUE(runUntilItEnds(0.5, 10));
        EXPECT_EQ(stoppedBy, c.cause);
        const RecordedSound mp3 = ReadRecording(path());
        ASSERT_TRUE(mp3.ok());
        EXPECT_NEAR(mp3.seconds(), c.endsAt, kMp3Frame);
        recorder->setStopLimits({});
    }
}

// Another limit set while a take runs leaves the duration counting from the take's start.
TEST_F(StopLimitsRecording, ChangingAnotherLimitKeepsTheDurationCounting) {
    recorder->setStopLimits({Seconds(3), {}, {}});
    ASSERT_TRUE(record());
    capture.advance(Seconds(2));
    ASSERT_TRUE(RunEventsUntil([&] { return recorder->progress().frames >= Seconds(2); }));
    recorder->setStopLimits({Seconds(3), 1000 * 1000, {}});
    EXPECT_EQ(recorder->framesUntilStop(), std::optional<uint64_t>(Seconds(1)));
    ASSERT_TRUE(runUntilItEnds(0.5, 4));
    EXPECT_EQ(stoppedBy, StopCause::Duration);
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 3.0, kMp3Frame);
}

// The size limit stops the file at about its size: the sound that fits at the bitrate.
TEST_F(StopLimitsRecording, SizeEndsTheTakeAtItsSize) {
    constexpr uint64_t kLimit = 20000;  // 2.5 s at 64 kbit/s
    recorder->setStopLimits({{}, kLimit, {}});
    ASSERT_TRUE(record());
    ASSERT_TRUE(runUntilItEnds(0.5, 6));
    EXPECT_EQ(stoppedBy, StopCause::Size);
    const qint64 size = QFileInfo(path()).size();
    std::printf("size %lld for a limit of %llu\n", static_cast<long long>(size),
                static_cast<unsigned long long>(kLimit));
    EXPECT_LE(size, static_cast<qint64>(kLimit));
    EXPECT_GE(size, static_cast<qint64>(kLimit - 3 * 209));  // frames of 209 bytes at 64 kbit/s
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 2.5, 2 * kMp3Frame);
}

// A take that ends as Stop ends it takes its state file with it; one whose file never opened
// writes none.
TEST_F(StopLimitsRecording, StateFileNamesTheTakeWhileItRecords) {
    ASSERT_FALSE(ReadTakeState());
    ASSERT_TRUE(record());
    capture.advance(Seconds(1));
    ASSERT_TRUE(RunEventsUntil([] { return ReadTakeState().has_value(); }));
    EXPECT_EQ(ReadTakeState()->path, path());
    EXPECT_EQ(ReadTakeState()->bitrate, bitrate);
    stop();
    EXPECT_FALSE(QFileInfo::exists(TakeStateFilePath()));

    capture.failOpeningWith("Device or resource busy");
    recorder->start(job());
    ASSERT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(TakeStateFilePath()));
}

}  // namespace
