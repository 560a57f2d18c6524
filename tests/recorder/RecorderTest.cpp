// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <csignal>
#include <numbers>
#include <vector>

#include "ChildProcess.h"
#include "Mp3Encoder.h"
#include "RecordedSound.h"
#include "RecorderFixture.h"

namespace {

using Recording = RecorderFixture;

// Every buffer handed back up to the close is in the file, the partly filled one included,
// however the sound arrived.
TEST_F(Recording, HoldsAllTheSoundUpToStop) {
    struct Case {
        double seconds;
        double step;  // the clock moves this much at a time
    };
    for (const Case c : {Case{2.5, 2.5}, Case{2.5, 0.3}, Case{0.5, 0.5}, Case{3.0, 1.0}}) {
        SCOPED_TRACE(c.seconds);
        window.playerUrls.clear();
        ASSERT_TRUE(record());
        for (double t = 0; t < c.seconds - 1e-9; t += c.step) {
            capture.advance(static_cast<uint64_t>(std::min(c.step, c.seconds - t) * kRate));
        }
        stop();
        ASSERT_TRUE(idle());
        EXPECT_EQ(window.playerUrls, QStringList({path()}));
        EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
        const RecordedSound mp3 = ReadRecording(path());
        ASSERT_TRUE(mp3.ok());
        EXPECT_EQ(mp3.decoded.sampleRate, 44100);
        EXPECT_EQ(mp3.decoded.channels, 2);
        EXPECT_NEAR(mp3.seconds(), c.seconds, 1152.0 / kRate);
        // The tone all through: nothing garbled or silenced on its way to the file.
        const TonePresence presence = mp3.tonePresence(440);
        EXPECT_TRUE(presence.throughout()) << presence;
        EXPECT_NEAR(mp3.frequency(), 440, 2);
    }
}

// Nothing is left of a take that got no sound, and Stop says so.
TEST_F(Recording, StoppedBeforeAnySoundLeavesNoFile) {
    ASSERT_TRUE(record());
    stop();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(window.messages, QStringList({"No sound was recorded, so no file was made."}));
    EXPECT_TRUE(window.playerUrls.isEmpty());
    EXPECT_TRUE(window.kept.isEmpty());
}

// The job's kbit/s, as the window scans them from the selected entry (BitrateEntryTest).
TEST_F(Recording, EncodesAtTheJobsBitrate) {
    for (const uint32_t kbps : {16u, 128u, 64u}) {
        bitrate = kbps;
        ASSERT_TRUE(record());
        capture.advance(kRate);
        stop();
        ASSERT_TRUE(idle());
        EXPECT_EQ(ReadRecording(path()).kbps, int(kbps));
    }
}

// Each step is emitted in order: the player may make what it needs once sound has come, and
// gets the file back once it is complete (that it lets go of the file before the take may
// empty it is the application's wiring, ZelmoraAppTest). Stop returns at once; the take ends
// once it is finished.
TEST_F(Recording, TellsWhatHappensInOrder) {
    ASSERT_TRUE(record());
    EXPECT_EQ(window.events, QStringList({"started"}));
    EXPECT_TRUE(recorder->isRecording());
    capture.advance(kRate / 10);
    ASSERT_TRUE(RunEventsUntil([this] { return !window.progress.empty(); }));
    recorder->stop();
    EXPECT_EQ(window.events, QStringList({"started", "prepare", "finishing"}));
    recorder->stop();  // pressed again while it is finished: nothing more
    ASSERT_TRUE(idle());
    EXPECT_EQ(window.events, QStringList({"started", "prepare", "finishing", "stopped",
                                          "kept " + path(), "play " + path()}));
    // Stop with none running does nothing, and so does Record while one runs.
    recorder->stop();
    EXPECT_EQ(window.events.size(), 6);
    ASSERT_TRUE(record());
    recorder->start(job());
    EXPECT_EQ(window.events.size(), 7);
}

TEST_F(Recording, PublishesItsProgress) {
    ASSERT_TRUE(record());
    capture.advance(kRate * 2);
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().frames == 2 * kRate; }));
    const RecordingProgress progress = recorder->progress();
    ASSERT_FALSE(window.progress.empty());
    EXPECT_EQ(window.progress.back().frames, progress.frames);
    EXPECT_NEAR(progress.seconds(), 2.0, 1e-9);
    EXPECT_GT(progress.bytesWritten, 0u);
    // The stand-in's tone peaks at 12000 in both channels.
    for (const float peak : progress.peak) {
        EXPECT_NEAR(peak, 12000.0 / 32768, 0.01);
    }
    capture.advance(kRate / 2);
    stop();
    // Once stopped: all the sound, and the file's final size, the encoder's tail included.
    EXPECT_EQ(recorder->progress().frames, kRate * 5 / 2);
    EXPECT_EQ(recorder->progress().bytesWritten, uint64_t(QFileInfo(path()).size()));
}

// The figures move with the captured sound, fragment by fragment, long before the first
// buffer comes back, and stand still while the clock does.
TEST_F(Recording, ProgressFollowsTheCapturedSoundWithinTheSecond) {
    ASSERT_TRUE(record());
    capture.advance(kRate * 3 / 10);
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().frames >= kRate / 4; }));
    EXPECT_LE(recorder->progress().frames, kRate * 3 / 10);
    EXPECT_EQ(recorder->progress().bytesWritten, 0u);  // nothing encoded yet
    EXPECT_GT(recorder->progress().secondsLeft, 0);
    capture.advance(kRate * 7 / 10);
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().frames == kRate; }));
    const uint64_t bytes = recorder->progress().bytesWritten;
    EXPECT_GT(bytes, 0u);
    // At 64 kbit/s the file's filesystem holds its free bytes / 8000 seconds.
    const double left = recorder->progress().secondsLeft;
    EXPECT_GT(left, 0);
    EXPECT_NEAR(left, SecondsOfSpaceLeft(path(), 64), left * 0.05 + 1);
    const size_t shown = window.progress.size();
    capture.advance(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.progress.size(), shown);
    EXPECT_EQ(recorder->progress().frames, kRate);
    EXPECT_EQ(recorder->progress().bytesWritten, bytes);
}

// Five seconds below -60 dBFS is silence, which sound ends at once; full scale is a clip.
TEST_F(Recording, TellsSilenceAndClipping) {
    ASSERT_TRUE(record());
    capture.setAmplitude(30);  // below -60 dBFS (32.8)
    capture.advance(kRate * 4);
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().frames == 4 * kRate; }));
    EXPECT_FALSE(recorder->progress().silent());
    EXPECT_NEAR(recorder->progress().peak[0], 30.0 / 32768, 1e-4);
    capture.advance(kRate);
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().silent(); }));

    capture.setAmplitude(12000);
    capture.advance(kRate / 10);
    ASSERT_TRUE(RunEventsUntil([this] { return !recorder->progress().silent(); }));
    EXPECT_EQ(recorder->progress().silentFrames, 0u);
    EXPECT_EQ(recorder->progress().clipped, (std::array<bool, 2>{false, false}));

    capture.setAmplitude(40000);  // overdriven: the tone's tops reach full scale
    capture.advance(kRate / 10);
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().clipped[0]; }));
    EXPECT_TRUE(recorder->progress().clipped[1]);
    EXPECT_NEAR(recorder->progress().peak[0], 1.0, 1e-3);
    // Clipped stays told for the rest of the recording.
    capture.setAmplitude(12000);
    capture.advance(kRate);
    ASSERT_TRUE(RunEventsUntil([this] { return recorder->progress().frames >= 6 * kRate; }));
    EXPECT_TRUE(recorder->progress().clipped[0]);
    stop();
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
}

// Only silence: said at Stop, and the take is still kept and played.
TEST_F(Recording, RecordingOfOnlySilenceIsToldAtStopAndKept) {
    capture.setAmplitude(0);
    ASSERT_TRUE(record());
    capture.advance(kRate * 3 / 2);
    stop();
    ASSERT_TRUE(idle());
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].startsWith("The recording holds only silence: "))
        << window.messages[0].toStdString();
    EXPECT_EQ(window.playerUrls.back(), path());
    EXPECT_NEAR(ReadRecording(path()).seconds(), 1.5, 1152.0 / kRate);
}

// Without the computer's sound a take is the input's sound as it came, encoded a buffer at a
// time: the same bytes as the encoder makes of that sound itself, and one device opened.
TEST_F(Recording, WithoutTheComputersSoundTheInputIsEncodedAsItCame) {
    ASSERT_TRUE(record());
    capture.advance(kRate * 5 / 2);
    stop();
    ASSERT_TRUE(idle());
    EXPECT_EQ(capture.lastOpenedName(), source);

    // The stand-in's tone, in the recorder's one-second buffers.
    std::vector<int16_t> sound(kRate * 5 / 2 * 2);
    for (size_t i = 0; i < sound.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        sound[2 * i] = sound[2 * i + 1] =
            static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * t));
    }
    const QString direct = folder.filePath("direct.mp3");
    Mp3Encoder encoder;
    ASSERT_TRUE(encoder.open(bitrate, direct, OutputClaim::NewFile).ok());
    constexpr size_t kBufferSamples = kRate * 2;
    for (size_t at = 0; at < sound.size(); at += kBufferSamples) {
        const size_t samples = std::min(kBufferSamples, sound.size() - at);
        ASSERT_TRUE(encoder.encode(sound.data() + at, samples * 2).ok());
    }
    ASSERT_TRUE(encoder.close().ok());
    QFile take(path());
    QFile made(direct);
    ASSERT_TRUE(take.open(QIODevice::ReadOnly) && made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(take.readAll() == made.readAll()) << "the take differs from its sound encoded";
}

TEST_F(Recording, OpensTheSourceOfTheSelectedEntry) {
    ClockedCaptureSystem devices({{"zeta_mic", "Zeta microphone"},
                                  {"alpha_line", "Alpha line in"},
                                  {"speakers.monitor", "Monitor of Speakers"}});
    Recorder onDevices(devices);
    window.follow(onDevices);
    // The list shows the descriptions sorted; each entry keeps its source's name.
    for (const std::string name : {"speakers.monitor", "zeta_mic", ""}) {
        source = name;
        onDevices.start(job());
        ASSERT_TRUE(RunEventsUntil([&] { return devices.capturing(); }));
        EXPECT_EQ(devices.lastOpenedName(), name);
        onDevices.stop();
        EXPECT_TRUE(RunEventsUntil([&] { return !window.recording && !onDevices.isRecording(); }));
    }
}

TEST_F(Recording, KeepsAPathLongerThan259Characters) {
    QString longFolder = folder.path();
    while (longFolder.size() < 300) {
        longFolder += "/a-folder-with-a-rather-long-name";
    }
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QString longPath = longFolder + "/Recording.mp3";
    outputPath = longPath;
    ASSERT_TRUE(record());
    capture.advance(kRate);
    stop();
    ASSERT_TRUE(idle());
    EXPECT_EQ(window.playerUrls.back(), longPath);
    EXPECT_NEAR(ReadRecording(longPath).seconds(), 1.0, 1152.0 / kRate);
}

TEST_F(Recording, WindowCloseCompletesTheFile) {
    ASSERT_TRUE(record());
    capture.advance(kRate * 3 / 2);
    window.playerUrls.clear();
    recorder->finish();
    EXPECT_FALSE(window.recording);
    EXPECT_TRUE(window.playerUrls.isEmpty());
    EXPECT_NEAR(ReadRecording(path()).seconds(), 1.5, 1152.0 / kRate);
    const qsizetype told = window.events.size();
    recorder->finish();  // nothing runs: nothing happens
    EXPECT_EQ(window.events.size(), told);
}

// The recorder's end, as the application's end ends it, completes a running recording too.
TEST_F(Recording, RecorderThatEndsMidRecordingCompletesTheFile) {
    ASSERT_TRUE(record());
    capture.advance(kRate * 3 / 2);
    recorder.reset();
    EXPECT_NEAR(ReadRecording(path()).seconds(), 1.5, 1152.0 / kRate);
    recorder = std::make_unique<Recorder>(capture);
    window.follow(*recorder);
}

// Failures that end the recording: each leaves the window idle with its message, and what was
// recorded until then stays playable.
TEST_F(Recording, DeviceThatCannotBeOpenedIsReported) {
    capture.failOpeningWith("Device or resource busy");
    recorder->start(job());
    ASSERT_TRUE(idle());
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("input device could not be opened"));
    EXPECT_TRUE(window.messages[0].contains("Device or resource busy"));
    EXPECT_TRUE(window.playerUrls.isEmpty()) << "no file to play";
}

TEST_F(Recording, FileThatCannotBeCreatedIsReportedWithTheSystemsReason) {
    outputPath = folder.filePath("no-such-folder/Recording.mp3");
    recorder->start(job());
    ASSERT_TRUE(idle());
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("no-such-folder/Recording.mp3 could not be created"));
    EXPECT_TRUE(window.messages[0].contains("No such file or directory"));
    EXPECT_EQ(capture.lastOpenedName(), std::string()) << "the device comes first";
    EXPECT_FALSE(capture.deviceOpen());
}

// An input unplugged is said in words, not the server's; that the take is kept, once.
TEST_F(Recording, SourceThatGoesAwayEndsTheRecordingAsStopWould) {
    const QString unplugged = QStringLiteral(
        "The input was unplugged or switched off, so the recording was stopped. What was "
        "recorded until then has been kept.");
    const struct {
        const char* name;
        const char* reason;
        bool sourceGone;
        double amplitude;
        QString told;
    } cases[] = {
        {"unplugged", "Entity killed", true, 12000, unplugged},
        {"unplugged, silent until then", "Entity killed", true, 0,
         unplugged + "\n\nThe recording holds only silence: check that the right input is "
                     "chosen and not muted."},
        {"server gone", "Connection terminated", false, 12000,
         "The input device stopped delivering sound (Connection terminated), so the recording "
         "was stopped. What was recorded until then has been kept."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.messages.clear();
        capture.setAmplitude(c.amplitude);
        ASSERT_TRUE(record());
        capture.advance(kRate * 3 / 2);
        capture.fail(c.reason, c.sourceGone);
        ASSERT_TRUE(idle());
        EXPECT_EQ(window.messages.join("\n\n"), c.told);
        EXPECT_EQ(window.playerUrls.back(), path());
        EXPECT_NEAR(ReadRecording(path()).seconds(), 1.5, 1152.0 / kRate);
    }
}

TEST_F(Recording, LostSoundIsReportedWithItsLength) {
    ASSERT_TRUE(record());
    capture.advance(kRate);
    capture.drop(kRate * 3 / 2);
    capture.advance(kRate);
    stop();
    ASSERT_TRUE(idle());
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("About 1.5 s of sound could not be captured"))
        << window.messages[0].toStdString();
    EXPECT_NEAR(ReadRecording(path()).seconds(), 2.0, 1152.0 / kRate);
}

// The size limit makes a write fail part-way as a full disk does; /dev/full is a full disk.
TEST_F(Recording, FailedWriteEndsTheRecordingAndKeepsWhatWasWritten) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limited = unlimited;
    limited.rlim_cur = 20000;  // about 2.5 s at 64 kbit/s
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ASSERT_TRUE(record());
    for (int second = 0; second < 5 && capture.capturing(); ++second) {
        capture.advance(kRate);
    }
    const bool ended = idle();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    ASSERT_TRUE(ended);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("Writing to " + path() + " failed (File too large)"))
        << window.messages[0].toStdString();
    const RecordedSound mp3 = ReadRecording(path());
    EXPECT_TRUE(mp3.ok());
    EXPECT_GT(mp3.seconds(), 1.5);
    EXPECT_LE(QFileInfo(path()).size(), 20000);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(contents), contents.size());
}

const QByteArray kEarlierTake = "an earlier take";

// The earlier take at the path goes only when sound comes to replace it.
TEST_F(Recording, EarlierTakeStaysUntilTheFirstSound) {
    WriteFile(path(), kEarlierTake);
    ASSERT_TRUE(record());
    EXPECT_EQ(Contents(path()), kEarlierTake);
    capture.advance(kRate);
    stop();
    EXPECT_NEAR(ReadRecording(path()).seconds(), 1.0, 1152.0 / kRate);
}

// A Record that fails before the first sound, with an earlier take at the path and without:
// the take is exactly as it was, and no file is left where there was none.
TEST_F(Recording, RecordThatCannotStartLeavesTheFileAsItWas) {
    const struct {
        const char* name;
        std::string openError;  // the device's, when it cannot be opened
        bool failBeforeSound;   // the device fails once it captures
        const char* told;
    } cases[] = {
        {"device cannot be opened", "No such entity", false, "input device could not be opened"},
        {"device fails before any sound", "", true, "stopped delivering sound"},
    };
    for (const auto& c : cases) {
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", earlier take" : ", no file"));
            QFile::remove(path());
            if (earlier) {
                WriteFile(path(), kEarlierTake);
            }
            window.messages.clear();
            capture.failOpeningWith(c.openError);
            recorder->start(job());
            if (c.failBeforeSound) {
                ASSERT_TRUE(RunEventsUntil([this] { return capture.capturing(); }));
                capture.fail("Entity killed");
            }
            ASSERT_TRUE(idle());
            ASSERT_EQ(window.messages.size(), 1);
            EXPECT_TRUE(window.messages[0].contains(c.told)) << window.messages[0].toStdString();
            EXPECT_FALSE(capture.deviceOpen());
            if (earlier) {
                EXPECT_EQ(Contents(path()), kEarlierTake);
            } else {
                EXPECT_FALSE(QFileInfo::exists(path()));
            }
        }
    }
    capture.failOpeningWith("");
}

// Anything but a regular file at the path is refused at once with its message: the worker
// waits for no reader, writes nothing into it, closes the device again and hands nothing to
// the player.
TEST_F(Recording, OnlyARegularFileIsRecordedInto) {
    const QString pipe = folder.filePath("pipe");
    const QString readPipe = folder.filePath("pipe-with-reader");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(readPipe).constData(), 0600), 0);
    const int reader =
        ::open(QFile::encodeName(readPipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const QString socketPath = folder.filePath("socket");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        QString path;
        const char* kind;
    } cases[] = {
        {pipe, "a named pipe"},      {readPipe, "a named pipe"}, {socketPath, "a socket"},
        {folder.path(), "a folder"}, {"/dev/null", "a device"},  {"/dev/full", "a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        outputPath = c.path;
        window.messages.clear();
        window.playerUrls.clear();
        recorder->start(job());
        ASSERT_TRUE(idle());
        ASSERT_EQ(window.messages.size(), 1);
        EXPECT_TRUE(window.messages[0].contains(
            QString("%1 is %2, not a regular file").arg(c.path, c.kind)))
            << window.messages[0].toStdString();
        EXPECT_FALSE(capture.deviceOpen());
        EXPECT_TRUE(window.playerUrls.isEmpty());
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the pipe";
    ::close(reader);
    ::close(listening);
}

// A second recorder into a file that one records is refused, whether it runs in this process
// or in another (hold-lock holds the lock as another Zelmora would); the first goes on
// undisturbed, and once it has closed the file it may be recorded into again.
TEST_F(Recording, FileThatAnotherRecorderRecordsIsRefused) {
    const auto refused = [this] {
        ClockedCaptureSystem otherCapture;
        RecorderLog otherWindow;
        Recorder other(otherCapture);
        otherWindow.follow(other);
        other.start(job());
        const bool ended =
            RunEventsUntil([&] { return !otherWindow.recording && !other.isRecording(); });
        EXPECT_TRUE(ended);
        EXPECT_FALSE(otherCapture.deviceOpen());
        EXPECT_EQ(otherWindow.messages.size(), 1);
        return ended && otherWindow.messages.size() == 1 &&
               otherWindow.messages[0].contains(path() + " is being recorded by another program");
    };

    ASSERT_TRUE(record());
    capture.advance(kRate);
    EXPECT_TRUE(refused());
    capture.advance(kRate);
    stop();
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    EXPECT_NEAR(ReadRecording(path()).seconds(), 2.0, 1152.0 / kRate);

    const QByteArray before = Contents(path());
    {
        ChildProcess holder({ZELMORA_HOLD_LOCK, path().toStdString()});
        ASSERT_EQ(holder.readLine(), "locked");
        EXPECT_TRUE(refused());
        EXPECT_EQ(Contents(path()), before);
    }
    ASSERT_TRUE(record());
    capture.advance(kRate);
    stop();
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    EXPECT_NEAR(ReadRecording(path()).seconds(), 1.0, 1152.0 / kRate);
}

}  // namespace
