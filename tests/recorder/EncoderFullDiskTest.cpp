// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodedMp3.h"
#include "Mp3Encoder.h"
#include "Mp3Frames.h"
#include "TestTone.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Counts the blocks an unprivileged process may use, so the figure matches what the test's own
// writes can take.
uint64_t FreeBytes(const fs::path& disk) {
    struct statvfs info {};
    statvfs(disk.c_str(), &info);
    return uint64_t(info.f_bavail) * info.f_bsize;
}

// Fills `disk` until only `room` bytes are left.
void LeaveRoom(const fs::path& disk, uint64_t room) {
    const uint64_t free = FreeBytes(disk);
    // Both values are unsigned, so with less than `room` free the subtraction below would wrap to
    // a huge size.
    ASSERT_GE(free, room);
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::vector<char> block(free - room);
    filler.write(block.data(), std::streamsize(block.size()));
    // Closing flushes the last buffered bytes, so a write that fails that late still shows in
    // good().
    filler.close();
    ASSERT_TRUE(filler.good());
    ASSERT_EQ(FreeBytes(disk), room);
}

// Runs on a small disk of its own (private-mounts.sh --small-disk), so filling it harms nothing.
TEST(EncoderFullDisk, ChunkThatDoesNotFitIsReportedAndTheFileStillPlays) {
    const char* small = std::getenv("ZELMORA_SMALL_DISK");
    ASSERT_NE(small, nullptr) << "run through tests/recorder/private-mounts.sh --small-disk";
    const fs::path disk(small);
    const std::vector<int16_t> second = StereoTone(1);
    const uint32_t chunkBytes = uint32_t(second.size() * sizeof(int16_t));
    // One encoder serves both rounds, so the second open also shows that a failed and closed
    // stream can be followed by a new one.
    Mp3Encoder encoder;

    // At 256 kbit/s one second is about 32 kB: no room at all, then room for part of it.
    for (const uint64_t room : {uint64_t(0), uint64_t(5 * 4096)}) {
        SCOPED_TRACE(room);
        LeaveRoom(disk, room);
        const fs::path file = disk / "recording.mp3";
        ASSERT_TRUE(
            encoder.open(256, QString::fromStdString(file.string()), OutputClaim::Replace).ok());

        const EncoderResult result = encoder.encode(second.data(), chunkBytes);
        EXPECT_EQ(result.status, EncoderStatus::WriteFailed);
        EXPECT_EQ(result.reason.toStdString(), "No space left on device");
        const std::vector<unsigned char> bytes = ReadFileBytes(file.string());
        EXPECT_EQ(ReadMp3Frames(bytes).wholeFrameBytes, bytes.size()) << "cut inside a frame";
        if (room > 0) {
            // A 256 kbit/s frame at 44100 Hz takes 835 or 836 bytes, so cutting back to the last
            // whole frame costs less than 1000: of 20480 bytes, more than 19480 must be used.
            EXPECT_GT(bytes.size(), room - 1000) << "whole frames that fitted were dropped";
            const DecodedMp3 sound = DecodeMp3(file.string());
            EXPECT_EQ(sound.error, "");
            // 19480 bytes at 32000 bytes a second last about 0.6 s.
            EXPECT_GT(sound.seconds(), 0.5);
        } else {
            EXPECT_EQ(bytes.size(), 0u);
        }

        fs::remove(disk / "filler");  // room again: still nothing more may be written
        // The failure sticks to the stream: a chunk written after the gap would leave a jump in
        // the sound.
        EXPECT_EQ(encoder.encode(second.data(), chunkBytes).status, EncoderStatus::WriteFailed);
        // The failure was already reported by encode, so close succeeds.
        EXPECT_TRUE(encoder.close().ok());
        if (bytes.empty()) {
            EXPECT_FALSE(fs::exists(file)) << "the empty file the stream made was left";
        } else {
            // An unchanged size shows that close added no held-back tail.
            EXPECT_EQ(fs::file_size(file), bytes.size());
        }
        fs::remove(file);
    }
}

}  // namespace
