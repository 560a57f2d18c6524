#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <algorithm>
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

// Records the private server's null sink monitor through the real capture layer, while a tone
// is played into the sink in real time.
class PulseRecording : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        ASSERT_FALSE(PulseDir().isEmpty()) << "run by ctest, with the private sound server";
        ASSERT_TRUE(Pactl({"info"})) << "the private sound server does not answer";
        feed = FeedTone();  // returns once the monitor carries the tone
        selectSource(kMonitor);
    }

    void TearDown() override {
        RecorderFixture::TearDown();
        feed.reset();
    }

    CaptureSystem& captureSystem() override { return pulse; }

    void selectSource(const QString& name) {
        const std::vector<std::string> names = pulse.deviceNames();
        const auto found = std::find(names.begin(), names.end(), name.toStdString());
        ASSERT_NE(found, names.end()) << "no source " << name.toStdString();
        device = static_cast<int>(found - names.begin());
    }

    // Runs the user-interface thread for `duration`, or until the recording ended.
    void runFor(std::chrono::milliseconds duration) {
        RunEventsUntil([this] { return !window.recording; }, duration);
    }

    PulseCaptureSystem pulse;
    std::unique_ptr<ChildProcess> feed;
};

TEST_F(PulseRecording, ThreeSecondsOfTheToneDecodeTo440HzAndThreeSeconds) {
    recorder->start(job());
    runFor(3000ms);
    stop();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 3.0, 0.15);
    EXPECT_NEAR(mp3.frequency(), 440, 2);
}

// The chosen source goes away while another source goes on playing 880 Hz: the recording
// ends with its message, and not a moment of the other source reaches the file.
TEST_F(PulseRecording, SourceUnloadedMidRecordingEndsItCleanly) {
    const std::optional<QString> other =
        Pactl({"load-module", "module-null-sink", "sink_name=zelmora_other", "rate=44100",
               "channels=2", "sink_properties=device.description=Zelmora-Other"});
    ASSERT_TRUE(other);
    const auto otherFeed = FeedToneInto("zelmora_other", 880);
    selectSource(kMonitor);  // the numbers moved with the new source

    recorder->start(job());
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
    EXPECT_TRUE(window.messages[0].contains("stopped delivering sound"))
        << window.messages[0].toStdString();
    EXPECT_EQ(window.playerUrls.back(), path());
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 1.5, 0.2);
    EXPECT_NEAR(mp3.frequency(), 440, 2);
    EXPECT_LT(mp3.toneLevel(880), 0.01 * mp3.toneLevel(440));
}

TEST_F(PulseRecording, ServerKilledMidRecordingEndsItCleanly) {
    recorder->start(job());
    runFor(1500ms);
    const long server = PulseServerPid();
    ASSERT_GT(server, 0);
    ::kill(static_cast<pid_t>(server), SIGKILL);
    const bool ended = idle();
    feed.reset();
    const bool restarted = StartPulseServer();

    ASSERT_TRUE(ended);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("stopped delivering sound"))
        << window.messages[0].toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    ASSERT_TRUE(mp3.ok());
    EXPECT_NEAR(mp3.seconds(), 1.5, 0.2);
    EXPECT_NEAR(mp3.frequency(), 440, 2);
    EXPECT_TRUE(restarted);
}

// The whole process stops for 3 s, as a machine under load may stall it: the server holds the
// sound meanwhile, so nothing is lost and the user is told nothing.
TEST_F(PulseRecording, StallOfThreeSecondsLosesNothing) {
    const auto pressed = std::chrono::steady_clock::now();
    recorder->start(job());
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
    EXPECT_NEAR(mp3.frequency(), 440, 2);
    EXPECT_NEAR(mp3.seconds(), wall, 0.15);
}

}  // namespace
