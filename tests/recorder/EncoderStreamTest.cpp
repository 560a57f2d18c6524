// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodedMp3.h"
#include "Mp3Encoder.h"
#include "Mp3Frames.h"
#include "TestTone.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kChunkBytes = 176400;  // one second of capture

// Feeds `tone` to the open stream in one-second chunks, the last one shorter, as the recorder
// hands them on.
void EncodeInChunks(Mp3Encoder& encoder, const std::vector<int16_t>& tone) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(tone.data());
    const size_t total = tone.size() * sizeof(int16_t);
    for (size_t at = 0; at < total; at += kChunkBytes) {
        const auto size = uint32_t(std::min<size_t>(kChunkBytes, total - at));
        const EncoderResult result = encoder.encode(bytes + at, size);
        ASSERT_TRUE(result.ok()) << result.reason.toStdString();
    }
}

class EncoderTest : public testing::Test {
protected:
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
    Mp3Encoder encoder;
};

TEST(EncoderConfig, RecordHoldsTheSettingsAtTheLibraryInterfaceOffsets) {
    for (const uint32_t bitrate : {16u, 32u, 48u, 256u}) {
        std::vector<unsigned char> expected(331);
        const auto put = [&](size_t offset, uint32_t value) {
            for (size_t i = 0; i < 4; ++i) {
                expected[offset + i] = (value >> (8 * i)) & 0xFF;
            }
        };
        put(0, 256);                    // dwConfig: the LAME variant
        put(4, 1);                      // dwStructVersion
        put(8, 331);                    // dwStructSize
        put(12, 44100);                 // dwSampleRate
        put(20, 1);                     // nMode: joint stereo
        put(24, bitrate);               // dwBitrate
        put(32, 12);                    // nPreset: constant bitrate
        put(36, bitrate > 32 ? 1 : 0);  // dwMpegVersion: MPEG-2 up to 32 kbit/s
        put(48, 1);                     // bPrivate
        put(56, 1);                     // bCopyright
        put(60, 1);                     // bOriginal
        put(84, 1);                     // bNoRes
        const BE_CONFIG config = EncoderConfigFor(bitrate);
        std::vector<unsigned char> actual(sizeof config);
        std::memcpy(actual.data(), &config, sizeof config);
        EXPECT_EQ(actual, expected) << bitrate << " kbit/s";
    }
}

class EncoderFrames : public EncoderTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(EncoderFrames, ToneComesBackWholeInTheFixedFrameFormat) {
    const uint32_t bitrate = GetParam();
    const std::string file = path("tone.mp3");
    const double seconds = 3.5;
    ASSERT_TRUE(encoder.open(bitrate, QString::fromStdString(file), OutputClaim::Replace).ok());
    EncodeInChunks(encoder, StereoTone(seconds));
    ASSERT_TRUE(encoder.close().ok());

    const std::vector<unsigned char> bytes = ReadFileBytes(file);
    const Mp3Frames frames = ReadMp3Frames(bytes);
    EXPECT_EQ(frames.wholeFrameBytes, bytes.size()) << "the file holds more than whole frames";
    EXPECT_FALSE(frames.hasTagFrame);
    EXPECT_FALSE(frames.usesBitReservoir);
    ASSERT_FALSE(frames.headers.empty());
    const bool mpeg1 = bitrate > 32;
    Mp3FrameHeader expected;
    expected.mpegVersion = mpeg1 ? 1 : 2;
    expected.layer = 3;
    expected.kbps = int(bitrate);
    expected.sampleRate = mpeg1 ? 44100 : 22050;
    expected.privateBit = true;
    expected.channelMode = 1;
    expected.copyright = true;
    expected.original = true;
    for (size_t i = 0; i < frames.headers.size(); ++i) {
        expected.padding = frames.headers[i].padding;  // LAME pads some frames to keep the rate
        ASSERT_EQ(frames.headers[i], expected) << "frame " << i;
    }

    const DecodedMp3 sound = DecodeMp3(file);
    ASSERT_EQ(sound.error, "");
    EXPECT_EQ(sound.sampleRate, expected.sampleRate);
    EXPECT_EQ(sound.channels, 2);
    // LAME's start-up delay and the padding of its last frame make the sound a little longer;
    // shorter would mean the tail that the encoder held back is lost.
    EXPECT_GE(sound.seconds(), seconds);
    EXPECT_LE(sound.seconds(), seconds + 0.15);
    EXPECT_NEAR(ToneFrequency(sound, 0.1, seconds), 440, 2);
    // Past the start-up delay the tone runs unbroken over every chunk boundary to its end.
    EXPECT_LT(LongestQuietRun(sound, 0.1, seconds), 0.001);
}

INSTANTIATE_TEST_SUITE_P(MainWindowBitrates, EncoderFrames,
                         testing::Values(16u, 32u, 48u, 64u, 96u, 128u, 160u, 256u));

using EncoderFiles = EncoderTest;

std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An earlier file goes only with the stream's first bytes: a stream closed before any leaves
// it as it was, with no flushed frame of silence, and removes only a file it made.
TEST_F(EncoderFiles, EarlierFileGoesOnlyWithTheFirstBytes) {
    const std::string file = path("earlier.mp3");
    std::ofstream(file) << "an earlier recording";
    const std::vector<int16_t> tone = StereoTone(1);

    ASSERT_TRUE(encoder.open(64, QString::fromStdString(file), OutputClaim::Replace).ok());
    EXPECT_EQ(Contents(file), "an earlier recording") << "emptied before any sound";
    EXPECT_TRUE(encoder.encode(tone.data(), 0).ok());
    EXPECT_TRUE(encoder.encode(tone.data(), 3).ok());  // less than one stereo sample
    EXPECT_TRUE(encoder.close().ok());
    EXPECT_EQ(Contents(file), "an earlier recording");
    EXPECT_EQ(encoder.fileEnd(), Mp3FileEnd::LeftAsItWas);

    const std::string fresh = path("fresh.mp3");
    ASSERT_TRUE(encoder.open(64, QString::fromStdString(fresh), OutputClaim::Replace).ok());
    EXPECT_TRUE(encoder.close().ok());
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(encoder.fileEnd(), Mp3FileEnd::Removed);

    // With sound it is replaced, the encoder's tail included.
    ASSERT_TRUE(encoder.open(64, QString::fromStdString(file), OutputClaim::Replace).ok());
    ASSERT_TRUE(encoder.encode(tone.data(), kChunkBytes).ok());
    EXPECT_TRUE(encoder.close().ok());
    EXPECT_EQ(encoder.fileEnd(), Mp3FileEnd::Kept);
    const DecodedMp3 sound = DecodeMp3(file);
    EXPECT_EQ(sound.error, "");
    EXPECT_GE(sound.seconds(), 1.0);
}

bool IsOpenCloseOnExec(const std::string& file) {
    const fs::path target = fs::canonical(file);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == target) {
            const int flags = fcntl(std::stoi(entry.path().filename()), F_GETFD);
            return flags >= 0 && (flags & FD_CLOEXEC);
        }
    }
    return false;
}

TEST_F(EncoderFiles, EachChunkIsInTheFileWhenTheCallReturns) {
    const std::string file = path("growing.mp3");
    const std::vector<int16_t> second = StereoTone(1);
    ASSERT_TRUE(encoder.open(64, QString::fromStdString(file), OutputClaim::Replace).ok());
    EXPECT_TRUE(IsOpenCloseOnExec(file)) << "a child process would inherit the recording";
    for (int seconds = 1; seconds <= 3; ++seconds) {
        ASSERT_TRUE(encoder.encode(second.data(), kChunkBytes).ok());
        const DecodedMp3 sound = DecodeMp3(file);
        ASSERT_EQ(sound.error, "");
        // The encoder holds back a few frames until the next chunk or the close.
        EXPECT_GT(sound.seconds(), seconds - 0.1) << "after chunk " << seconds;
    }
}

TEST_F(EncoderFiles, FileThatCannotBeCreatedIsReportedWithTheSystemReason) {
    const std::vector<int16_t> tone = StereoTone(1);
    const struct {
        std::string path;
        EncoderStatus status;
        const char* reason;
    } cases[] = {
        {path("missing-folder/recording.mp3"), EncoderStatus::FileNotCreated,
         "No such file or directory"},
        {m_dir.path().toStdString(), EncoderStatus::FileNotRegular, "a folder"},
    };
    for (const auto& c : cases) {
        const EncoderResult result =
            encoder.open(64, QString::fromStdString(c.path), OutputClaim::Replace);
        EXPECT_EQ(result.status, c.status) << c.path;
        EXPECT_EQ(result.reason.toStdString(), c.reason);
        // No stream is open: chunks and closes change nothing and report nothing.
        EXPECT_TRUE(encoder.encode(tone.data(), kChunkBytes).ok());
        EXPECT_TRUE(encoder.close().ok());
        EXPECT_TRUE(encoder.close().ok());
    }
    EXPECT_FALSE(fs::exists(path("missing-folder")));
}

// A file-size limit, with its signal ignored, makes the next write come up short, then fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        const rlimit limit{bytes, m_saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit m_saved{};
};

TEST_F(EncoderFiles, TailThatCannotBeWrittenIsReportedAndTheFileStaysWholeFrames) {
    const std::string file = path("tail.mp3");
    const std::vector<int16_t> second = StereoTone(1);
    ASSERT_TRUE(encoder.open(256, QString::fromStdString(file), OutputClaim::Replace).ok());
    ASSERT_TRUE(encoder.encode(second.data(), kChunkBytes).ok());
    const uint64_t beforeTail = fs::file_size(file);
    EncoderResult result;
    {
        const FileSizeLimit limit(beforeTail + 100);  // less than one 256 kbit/s frame
        result = encoder.close();
    }
    EXPECT_EQ(result.status, EncoderStatus::WriteFailed);
    EXPECT_EQ(result.reason.toStdString(), "File too large");
    const std::vector<unsigned char> bytes = ReadFileBytes(file);
    EXPECT_EQ(ReadMp3Frames(bytes).wholeFrameBytes, bytes.size());
    EXPECT_LE(bytes.size(), beforeTail);
    const DecodedMp3 sound = DecodeMp3(file);
    EXPECT_EQ(sound.error, "");
    EXPECT_GT(sound.seconds(), 0.9);
}

}  // namespace
