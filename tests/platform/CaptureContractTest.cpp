// SPDX-License-Identifier: GPL-3.0-or-later
// What the recorder relies on of a capture device, run against the stand-in the recorder's
// tests use and against the sound server itself, so that the stand-in is shown to behave like
// the real device.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CaptureLog.h"
#include "ChildProcess.h"
#include "ClockedCaptureSystem.h"
#include "PulseCaptureSystem.h"
#include "PulseServer.h"

namespace {

constexpr uint32_t kRate = 44100;

// A capture system and one of its devices, with a way to let sound be made.
class Source {
public:
    virtual ~Source() = default;
    virtual CaptureSystem& system() = 0;
    // The source to open (empty: the default); none when it is not there.
    virtual std::optional<std::string> sourceName() = 0;
    // Lets `seconds` of sound reach the open device.
    virtual void letPass(double seconds) = 0;
    // How far a live device's figures may stray from the clock.
    virtual double tolerance() const = 0;
};

class StandIn : public Source {
public:
    CaptureSystem& system() override { return m_system; }
    std::optional<std::string> sourceName() override { return std::string(); }
    void letPass(double seconds) override {
        m_system.advance(static_cast<uint64_t>(seconds * kRate));
    }
    double tolerance() const override { return 0; }

private:
    ClockedCaptureSystem m_system;
};

// The private server's null sink monitor, fed a tone in real time: time itself makes sound.
class Live : public Source {
public:
    Live() : m_feed(FeedTone()) {}  // once the monitor carries the tone
    CaptureSystem& system() override { return m_system; }
    std::optional<std::string> sourceName() override {
        for (const CaptureSource& source : m_system.sources()) {
            if (source.description == "Monitor of Zelmora-Null") {
                return source.name;
            }
        }
        return std::nullopt;
    }
    void letPass(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    double tolerance() const override { return 0.1; }

private:
    PulseCaptureSystem m_system;
    std::unique_ptr<ChildProcess> m_feed;
};

template <class S>
class CaptureContract : public ::testing::Test {
protected:
    // Opened, with the log's three buffers queued, and started.
    std::unique_ptr<CaptureDevice> capture(CaptureLog& log) {
        const std::optional<std::string> name = source.sourceName();
        EXPECT_TRUE(name) << "no such source: is the private sound server running?";
        std::string error;
        auto device =
            source.system().open(name.value_or("none"), CaptureFormat{}, log.callback(), error);
        EXPECT_TRUE(device) << error;
        if (device) {
            log.queueAll(*device);
            device->start();
        }
        return device;
    }

    S source;
};

using Sources = ::testing::Types<StandIn, Live>;
class SourceNames {
public:
    template <class S>
    static std::string GetName(int) {
        return std::is_same_v<S, StandIn> ? "StandIn" : "Live";
    }
};
TYPED_TEST_SUITE(CaptureContract, Sources, SourceNames);

TYPED_TEST(CaptureContract, BuffersComeBackFullInTheOrderQueuedOnOneThreadOfTheirOwn) {
    CaptureLog log;
    auto device = this->capture(log);
    ASSERT_TRUE(device);
    this->source.letPass(3.0);
    log.requeue = false;
    device->stop();
    device->reset();
    device.reset();

    const double tolerance = this->source.tolerance();
    EXPECT_NEAR(static_cast<double>(log.framesReceived()) / kRate, 3.0, tolerance + 1e-9);
    EXPECT_EQ(log.framesLost(), 0u);
    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries.front().message, CaptureMessage::Open);
    EXPECT_EQ(entries.back().message, CaptureMessage::Close);
    int expectedBuffer = 0;
    for (const auto& entry : entries) {
        EXPECT_NE(entry.thread, std::this_thread::get_id());
        EXPECT_EQ(entry.thread, entries.front().thread);
        if (entry.message == CaptureMessage::Data && entry.bytes > 0) {
            EXPECT_EQ(entry.buffer, expectedBuffer);  // in the order queued, round and round
            expectedBuffer = (expectedBuffer + 1) % 3;
        }
    }
}

TYPED_TEST(CaptureContract, StopHandsBackThePartlyFilledBufferAndResetTheRest) {
    CaptureLog log;
    auto device = this->capture(log);
    ASSERT_TRUE(device);
    this->source.letPass(1.5);
    log.requeue = false;
    device->stop();

    // Delivered before stop() returned: the first second, then the half second being filled.
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].message, CaptureMessage::Data);
    EXPECT_EQ(entries[1].buffer, 0);
    EXPECT_EQ(entries[1].bytes, CaptureLog::kBufferBytes);
    EXPECT_EQ(entries[2].message, CaptureMessage::Data);
    EXPECT_EQ(entries[2].buffer, 1);
    EXPECT_NEAR(entries[2].bytes / 4.0 / kRate, 0.5, this->source.tolerance() + 1e-9);
    EXPECT_EQ(entries[2].bytes % 4, 0u);

    // Then the rest, empty, in order: the one never filled, then the one queued again.
    device->reset();
    entries = log.entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[3].buffer, 2);
    EXPECT_EQ(entries[4].buffer, 0);
    EXPECT_EQ(entries[3].bytes + entries[4].bytes, 0u);
    device.reset();
    entries = log.entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.back().message, CaptureMessage::Close);
}

// The recorder's level meter reads each fragment of sound as it lands, long before its buffer
// comes back.
TYPED_TEST(CaptureContract, EachFragmentIsToldAsItLandsBeforeItsBufferComesBack) {
    CaptureLog log;
    auto device = this->capture(log);
    ASSERT_TRUE(device);
    this->source.letPass(2.5);
    log.requeue = false;
    device->stop();
    device->reset();
    device.reset();

    const auto entries = log.entries();
    const auto fills = log.fills();
    ASSERT_FALSE(fills.empty());
    // Walked in the order told: each buffer's fragments follow on from its start, and add up to
    // what it brings back.
    std::array<uint32_t, 3> told{};
    std::array<int, 3> fragments{};
    auto fill = fills.begin();
    for (size_t i = 0; i < entries.size(); ++i) {
        for (; fill != fills.end() && fill->entriesBefore == i; ++fill) {
            ASSERT_GE(fill->buffer, 0);
            ASSERT_LT(fill->buffer, 3);
            EXPECT_EQ(fill->offset, told[fill->buffer]);
            EXPECT_GT(fill->bytes, 0u);
            told[fill->buffer] += fill->bytes;
            ++fragments[fill->buffer];
        }
        if (entries[i].message == CaptureMessage::Data) {
            const int buffer = entries[i].buffer;
            EXPECT_EQ(told[buffer], entries[i].bytes) << "entry " << i;
            if (entries[i].bytes == CaptureLog::kBufferBytes) {
                EXPECT_GE(fragments[buffer], 10) << "a second told in so few fragments";
            }
            told[buffer] = 0;
            fragments[buffer] = 0;
        }
    }
    EXPECT_EQ(fill, fills.end()) << "sound told that never came back";
    // What was there to read when told is what came back.
    EXPECT_TRUE(log.filledSamples() == log.samples());
}

// A pause hands back the partly filled buffer before it returns, as a stop does; meanwhile no
// sound comes and none is told lost; after the resume the sound goes on into the same buffers.
TYPED_TEST(CaptureContract, PauseHandsBackWhatItHoldsAndTheTimePausedIsNeitherSoundNorLoss) {
    CaptureLog log;
    auto device = this->capture(log);
    ASSERT_TRUE(device);
    this->source.letPass(1.5);
    device->pause();
    const double tolerance = this->source.tolerance();
    const auto held = log.entries();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[2].message, CaptureMessage::Data);
    EXPECT_NEAR(held[2].bytes / 4.0 / kRate, 0.5, tolerance + 1e-9);
    const size_t fillsHeld = log.fills().size();

    this->source.letPass(1.0);
    EXPECT_EQ(log.entries().size(), held.size());
    EXPECT_EQ(log.fills().size(), fillsHeld);

    device->resume();
    this->source.letPass(1.0);
    log.requeue = false;
    device->stop();
    device->reset();
    device.reset();
    EXPECT_NEAR(static_cast<double>(log.framesReceived()) / kRate, 2.5, 2 * tolerance + 1e-9);
    EXPECT_EQ(log.framesLost(), 0u);
    EXPECT_TRUE(log.filledSamples() == log.samples());
}

TYPED_TEST(CaptureContract, NothingComesAfterCloseThoughTheCallbackWasStillQueueingABuffer) {
    CaptureLog log;
    log.requeueDelayMs = 300;
    auto device = this->capture(log);
    ASSERT_TRUE(device);
    this->source.letPass(1.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (log.dataSeen == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_GT(log.dataSeen, 0);
    device.reset();

    const auto entries = log.entries();
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[1].message, CaptureMessage::Data);
    EXPECT_EQ(entries.back().message, CaptureMessage::Close);
}

}  // namespace
