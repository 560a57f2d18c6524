// SPDX-License-Identifier: GPL-3.0-or-later
// Runs from a folder of its own, where it puts stand-ins named like the real library: the
// binding looks in the program's folder first. Each test needs a process of its own, since a
// successful load holds for the rest of the process.
#include "Mp3Encoder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

fs::path OwnFolderLibrary() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "libmp3lame.so.0";
}

bool IsMapped(const fs::path& library) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library.string()) != std::string::npos;
}

// Puts a stand-in into the program's folder under the real library's name, for as long as it
// lives.
class StandInLibrary {
public:
    explicit StandInLibrary(const char* source) {
        fs::copy_file(source, OwnFolderLibrary(), fs::copy_options::overwrite_existing);
    }
    ~StandInLibrary() { fs::remove(OwnFolderLibrary()); }
};

class EncoderLoading : public testing::Test {
protected:
    void SetUp() override {
        fs::remove(OwnFolderLibrary());  // left over by a run that was killed
        std::ofstream(m_earlier) << "an earlier recording";
    }

    std::string earlierContent() const {
        std::ifstream file(m_earlier);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    QTemporaryDir m_dir;
    Mp3Encoder encoder;
    const std::string m_earlier = m_dir.filePath(QStringLiteral("earlier.mp3")).toStdString();
};

TEST_F(EncoderLoading, IncompleteLibraryIsRefusedThenRetriedAndASuccessHolds) {
    {
        const StandInLibrary incomplete(ZELMORA_STAND_IN_LACKING_FLUSH);
        const EncoderResult result = Mp3Encoder::load();
        EXPECT_EQ(result.status, EncoderStatus::LibraryMissing);
        EXPECT_NE(result.reason.indexOf(QStringLiteral("lame_encode_flush")), -1)
            << result.reason.toStdString();
        EXPECT_FALSE(IsMapped(OwnFolderLibrary())) << "the refused library was not released";

        EXPECT_EQ(encoder.open(64, QString::fromStdString(m_earlier), OutputClaim::Replace).status,
                  EncoderStatus::LibraryMissing);
        EXPECT_EQ(earlierContent(), "an earlier recording");
    }

    // Without the stand-in the search goes on to the installed LAME.
    const EncoderResult retried = Mp3Encoder::load();
    ASSERT_TRUE(retried.ok()) << retried.reason.toStdString();

    // Loaded once, never again: a stand-in put in the way now is not even opened.
    const StandInLibrary incomplete(ZELMORA_STAND_IN_LACKING_FLUSH);
    EXPECT_TRUE(Mp3Encoder::load().ok());
    EXPECT_FALSE(IsMapped(OwnFolderLibrary()));
    ASSERT_TRUE(encoder.open(64, QString::fromStdString(m_earlier), OutputClaim::Replace).ok());
    const std::vector<int16_t> silence(2 * 44100);
    EXPECT_TRUE(encoder.encode(silence.data(), uint32_t(silence.size() * 2)).ok());
    EXPECT_TRUE(encoder.close().ok());
    EXPECT_GT(fs::file_size(m_earlier), 0u);
}

TEST_F(EncoderLoading, StreamTheLibraryRefusesLeavesTheFileAsItWas) {
    const StandInLibrary refusing(ZELMORA_STAND_IN_REFUSING);
    ASSERT_TRUE(Mp3Encoder::load().ok());
    EXPECT_TRUE(IsMapped(OwnFolderLibrary())) << "the program's own folder comes first";

    const EncoderResult result =
        encoder.open(64, QString::fromStdString(m_earlier), OutputClaim::Replace);
    EXPECT_EQ(result.status, EncoderStatus::StreamNotInitialised);
    EXPECT_EQ(earlierContent(), "an earlier recording");
    const std::vector<int16_t> silence(2 * 44100);
    EXPECT_TRUE(encoder.encode(silence.data(), uint32_t(silence.size() * 2)).ok());
    EXPECT_TRUE(encoder.close().ok());
    EXPECT_EQ(earlierContent(), "an earlier recording");
}

// Runs through private-mounts.sh --hide-lame, which hides the installed LAME from it.
TEST_F(EncoderLoading, MissingLibraryLeavesFilesUntouched) {
    const EncoderResult result = Mp3Encoder::load();
    EXPECT_EQ(result.status, EncoderStatus::LibraryMissing);
    EXPECT_FALSE(result.reason.isEmpty());

    EXPECT_EQ(encoder.open(64, QString::fromStdString(m_earlier), OutputClaim::Replace).status,
              EncoderStatus::LibraryMissing);
    EXPECT_EQ(earlierContent(), "an earlier recording");
    const std::string fresh = m_dir.filePath(QStringLiteral("fresh.mp3")).toStdString();
    EXPECT_EQ(encoder.open(64, QString::fromStdString(fresh), OutputClaim::Replace).status,
              EncoderStatus::LibraryMissing);
    EXPECT_FALSE(fs::exists(fresh));
    const std::vector<int16_t> silence(2 * 44100);
    EXPECT_TRUE(encoder.encode(silence.data(), uint32_t(silence.size() * 2)).ok());
    EXPECT_TRUE(encoder.close().ok());
}

}  // namespace
