// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the recording's file reaches the disk: a power cut cannot be had on cue, so this
// program stands in for the system's fdatasync, logs each call (which file, and how long it
// was then) and passes it on, or fails it when asked.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <mutex>

#include "RecordedSound.h"
#include "RecorderFixture.h"

namespace {

struct Synced {
    ino_t inode = 0;
    off_t size = 0;
};

struct SyncLog {
    std::mutex mutex;
    std::vector<Synced> calls;
    int failWith = 0;  // errno for every call while set
} g_syncs;

ino_t InodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The syncs of the file at `path` so far.
std::vector<Synced> SyncsOf(const QString& path) {
    const ino_t inode = InodeOf(path);
    std::lock_guard lock(g_syncs.mutex);
    std::vector<Synced> found;
    for (const Synced& call : g_syncs.calls) {
        if (call.inode == inode) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace

extern "C" int fdatasync(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    {
        std::lock_guard lock(g_syncs.mutex);
        g_syncs.calls.push_back({info.st_ino, info.st_size});
        if (g_syncs.failWith != 0) {
            errno = g_syncs.failWith;
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

// The window, noting when it is told the recording stopped what of the file was synced.
class SyncWindow : public RecorderLog {
public:
    void recordingEnded(const RecordingEnd& end) override {
        RecorderLog::recordingEnded(end);
        syncsWhenStopped = SyncsOf(path);
        sizeWhenStopped = QFileInfo(path).size();
    }
    QString path;
    std::vector<Synced> syncsWhenStopped;
    qint64 sizeWhenStopped = -1;
};

class RecordingSync : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        recorder = std::make_unique<Recorder>(capture);
        syncWindow.follow(*recorder);
        syncWindow.path = path();
    }
    void TearDown() override {
        {
            std::lock_guard lock(g_syncs.mutex);
            g_syncs.failWith = 0;
        }
        RecorderFixture::TearDown();
        EXPECT_EQ(syncWindow.callsOffThread, 0);
    }
    bool idleWindow() {
        return RunEventsUntil([this] { return !syncWindow.recording && !recorder->isRecording(); });
    }

    SyncWindow syncWindow;
};

// While it records, what was written goes to the disk every few seconds, though no sound
// comes meanwhile: the sync does not wait for a buffer. The take Stop finishes has the whole
// file, the encoder's tail included, on the disk before the window is told.
TEST_F(RecordingSync, TheFileGoesToTheDiskWhileItRecordsAndBeforeStopIsTold) {
    recorder->start(job());
    ASSERT_TRUE(RunEventsUntil([this] { return capture.capturing(); }));
    capture.advance(kRate);
    const qint64 written = QFileInfo(path()).size();
    ASSERT_GT(written, 0);
    EXPECT_TRUE(RunEventsUntil([&] {
        const std::vector<Synced> syncs = SyncsOf(path());
        return !syncs.empty() && syncs.back().size >= written;
    }));
    capture.advance(kRate / 2);
    recorder->stop();
    ASSERT_TRUE(idleWindow());
    ASSERT_FALSE(syncWindow.syncsWhenStopped.empty());
    EXPECT_EQ(syncWindow.syncsWhenStopped.back().size, syncWindow.sizeWhenStopped);
    EXPECT_EQ(QFileInfo(path()).size(), syncWindow.sizeWhenStopped);
    EXPECT_TRUE(syncWindow.messages.isEmpty()) << syncWindow.messages.join("|").toStdString();
    EXPECT_NEAR(ReadRecording(path()).seconds(), 1.5, 1152.0 / kRate);
}

// A sync that fails means sound may not be on the disk: the recording ends with the reason,
// as a failed write does, and keeps what it has.
TEST_F(RecordingSync, SyncThatFailsEndsTheRecordingWithItsReason) {
    recorder->start(job());
    ASSERT_TRUE(RunEventsUntil([this] { return capture.capturing(); }));
    capture.advance(kRate);
    {
        std::lock_guard lock(g_syncs.mutex);
        g_syncs.failWith = EIO;
    }
    ASSERT_TRUE(idleWindow());
    ASSERT_EQ(syncWindow.messages.size(), 1);
    EXPECT_TRUE(
        syncWindow.messages[0].contains("Writing to " + path() + " failed (Input/output error)"))
        << syncWindow.messages[0].toStdString();
    EXPECT_NEAR(ReadRecording(path()).seconds(), 1.0, 1152.0 / kRate);
}

}  // namespace
