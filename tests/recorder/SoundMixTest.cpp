// SPDX-License-Identifier: GPL-3.0-or-later
// The mix of the input and the computer's sound on clocks that the test runs: an hour of
// two device clocks apart, the resampler's quality, the limiter at full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "SoundMix.h"
#include "ToneSpectrum.h"

namespace {

constexpr double kRate = CaptureFormat::kRate;

std::vector<int16_t> Tone(double frequency, double amplitude, size_t frames, uint64_t& phase) {
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i, ++phase) {
        const auto value = static_cast<int16_t>(
            std::lrint(amplitude * std::sin(2 * std::numbers::pi * frequency * phase / kRate)));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

struct ClockCase {
    const char* name;
    double ppm;             // how much faster the computer's clock runs than the input's
    size_t voiceFrames;     // each delivery of the input
    size_t computerFrames;  // each delivery of the computer's sound
};

class MixClocks : public testing::TestWithParam<ClockCase> {};

// An hour, simulated: the input delivers on its clock, the computer's sound on one some 300 ppm
// off, each in its own fragments; the mix runs at whatever speed the machine gives it.
TEST_P(MixClocks, AnHourStaysInStepWithNothingDroppedOrRepeated) {
    const ClockCase c = GetParam();
    std::string error;
    // The steering is the point here, not the resampler's quality (below): straight lines
    // make the hour some ten times faster.
    SoundMix mix(error, SoundMix::Resampler::Linear);
    ASSERT_TRUE(mix.ok()) << error;
    const double computerRate = kRate * (1 + c.ppm * 1e-6);
    const double voiceStep = c.voiceFrames / kRate;  // seconds between deliveries
    const double computerStep = c.computerFrames / computerRate;
    const std::vector<int16_t> voice(c.voiceFrames * 2, 0);
    uint64_t phase = 0;
    const std::vector<int16_t> computer = Tone(440, 8000, c.computerFrames, phase);
    std::vector<int16_t> out(c.voiceFrames * 2);

    double nextVoice = voiceStep;
    double nextComputer = computerStep;
    uint64_t voiceOut = 0;
    uint64_t computerIn = 0;
    size_t fewest = SIZE_MAX;
    size_t most = 0;
    // The computer's sound mixed in lags the input by what is queued of it: its drift is
    // measured from a minute in, once the ratio has found the clocks' difference.
    auto lag = [&] {
        const double consumed = static_cast<double>(computerIn - mix.queuedFrames());
        return voiceOut / kRate - consumed / computerRate;
    };
    double lagAtAMinute = 0;
    while (voiceOut < static_cast<uint64_t>(3600 * kRate)) {
        if (nextComputer <= nextVoice) {
            mix.addComputer(computer.data(), c.computerFrames, nextComputer);
            computerIn += c.computerFrames;
            nextComputer += computerStep;
        } else {
            mix.mix(voice.data(), c.voiceFrames, out.data(), nextVoice);
            voiceOut += c.voiceFrames;
            nextVoice += voiceStep;
            if (voiceOut >= 60 * kRate) {
                if (lagAtAMinute == 0) {
                    lagAtAMinute = lag();
                }
                fewest = std::min(fewest, mix.queuedFrames());
                most = std::max(most, mix.queuedFrames());
            }
        }
    }
    EXPECT_EQ(mix.missingFrames(), 0u) << "the computer's sound ran out";
    EXPECT_EQ(mix.droppedFrames(), 0u) << "the computer's sound was let go";
    EXPECT_GT(fewest, 0u);
    EXPECT_LT(most, SoundMix::kMostFrames);
    const double drift = lag() - lagAtAMinute;
    EXPECT_LT(std::fabs(drift), 0.020) << "drift " << drift * 1000 << " ms";
    EXPECT_NEAR(1 / mix.ratio() - 1, c.ppm * 1e-6, 50e-6) << "the ratio found the clocks apart";
    std::printf("%s: queue %zu..%zu frames, drift %.2f ms, ratio %.6f\n", c.name, fewest, most,
                drift * 1000, mix.ratio());
}

INSTANTIATE_TEST_SUITE_P(Drift, MixClocks,
                         testing::Values(ClockCase{"ComputerFaster", 300, 882, 4410},
                                         ClockCase{"ComputerSlower", -300, 4410, 4410}),
                         [](const testing::TestParamInfo<ClockCase>& info) {
                             return std::string(info.param.name);
                         });

// A 1 kHz tone through the resampler while it follows a clock 300 ppm off: everything that is
// not the tone stays far below it.
TEST(MixQuality, AToneThroughTheResamplerStaysClean) {
    std::string error;
    SoundMix mix(error);
    ASSERT_TRUE(mix.ok()) << error;
    constexpr size_t kFragment = 4410;
    const std::vector<int16_t> silence(kFragment * 2, 0);
    std::vector<int16_t> out(kFragment * 2);
    std::vector<double> mixed;
    uint64_t phase = 0;
    // Ten seconds at a computer clock 300 ppm fast: the ratio moves off 1 and settles.
    for (int i = 0; i < 100; ++i) {
        const size_t frames = kFragment + (i % 10 == 0 ? 13 : 0);
        const std::vector<int16_t> tone = Tone(1000, 16384, frames, phase);
        mix.addComputer(tone.data(), frames, i * 0.1);
        mix.mix(silence.data(), kFragment, out.data(), i * 0.1);
        if (i >= 50) {
            for (size_t f = 0; f < kFragment; ++f) {
                mixed.push_back(out[2 * f] / 32768.0);
            }
        }
    }
    ASSERT_GE(mixed.size(), kToneSpectrumFrames);
    const double restDb = LevelBesideTone(mixed, 0, 1000, kRate);
    std::printf("everything but the 1 kHz tone: %.1f dB below it\n", -restDb);
    // 16-bit sound itself holds it at some -98 dB below a tone at half of full scale.
    EXPECT_LT(restDb, -85);
}

// Both at full scale: the sum bends below full scale and never reaches it; an input alone,
// below the knee, passes unchanged.
TEST(MixLimiter, FullScaleOnBothSidesNeverClips) {
    std::string error;
    SoundMix mix(error);
    ASSERT_TRUE(mix.ok()) << error;
    constexpr size_t kFragment = 4410;
    uint64_t voicePhase = 0;
    uint64_t computerPhase = 0;
    uint64_t reachedFullScale = 0;
    int16_t loudest = 0;
    std::vector<int16_t> out(kFragment * 2);
    for (int i = 0; i < 20; ++i) {
        const std::vector<int16_t> computer = Tone(1000, 32767, kFragment, computerPhase);
        mix.addComputer(computer.data(), kFragment, i * 0.1);
        std::vector<int16_t> voice = Tone(250, 32767, kFragment, voicePhase);
        voice[0] = -32768;
        mix.mix(voice.data(), kFragment, out.data(), i * 0.1);
        for (const int16_t sample : out) {
            reachedFullScale += sample >= 32767 || sample <= -32767;
            loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(sample)));
        }
    }
    EXPECT_EQ(reachedFullScale, 0u);
    EXPECT_GT(loudest, 32000) << "the sum is still loud";

    SoundMix alone(error);
    std::vector<int16_t> voice = Tone(440, 0.8 * 32767, kFragment, voicePhase);
    alone.mix(voice.data(), kFragment, out.data(), 0);
    EXPECT_EQ(out, voice);
}

// The computer's sound queued before the voice's first (the server started the voice's
// stream late): it opens the mix alone, the queue is left at its target, and the sound goes on
// from there without a seam; what came before its first sound is the silence it was put behind.
TEST(MixLead, TheComputersSoundBeforeTheVoicesFirstOpensTheMixWithoutASeam) {
    std::string error;
    SoundMix mix(error);
    ASSERT_TRUE(mix.ok()) << error;
    constexpr size_t kFragment = 4410;
    constexpr double kAmplitude = 8000;
    uint64_t phase = 0;
    double now = 0;
    for (int i = 0; i < 24; ++i, now += 0.1) {  // 2.4 s before the voice: none let go
        const std::vector<int16_t> computer = Tone(1000, kAmplitude, kFragment, phase);
        mix.addComputer(computer.data(), kFragment, now);
    }
    std::vector<int16_t> out;
    mix.leadComputer(out);
    // All but the target of the queue: the silence before the first sound, then 2.4 s of it.
    const size_t lead = out.size() / 2;
    EXPECT_NEAR(static_cast<double>(lead), 2.4 * kRate - kFragment, 2);
    EXPECT_NEAR(static_cast<double>(mix.queuedFrames()), SoundMix::kTargetFrames, 2);
    for (int i = 0; i < 10; ++i, now += 0.1) {  // then both, the voice silent
        const std::vector<int16_t> computer = Tone(1000, kAmplitude, kFragment, phase);
        mix.addComputer(computer.data(), kFragment, now);
        std::vector<int16_t> mixed(kFragment * 2, 0);
        mix.mix(mixed.data(), kFragment, mixed.data(), now);
        out.insert(out.end(), mixed.begin(), mixed.end());
    }
    EXPECT_EQ(mix.missingFrames(), 0u);
    EXPECT_EQ(mix.droppedFrames(), 0u);
    // From the first sound on, no step larger than the tone's own (a seam or a gap would be).
    const auto first = static_cast<size_t>(SoundMix::kTargetFrames - kFragment + 64);
    const double steepest = kAmplitude * 2 * std::numbers::pi * 1000 / kRate;
    double largest = 0;
    int16_t loudest = 0;
    for (size_t i = first + 1; i < out.size() / 2; ++i) {
        largest = std::max(largest, std::abs(double(out[2 * i]) - out[2 * (i - 1)]));
        loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(out[2 * i])));
    }
    EXPECT_LT(largest, steepest * 1.1);
    EXPECT_GT(loudest, kAmplitude * 0.95);
    // Before it, silence.
    for (size_t i = 0; i + 64 < SoundMix::kTargetFrames - kFragment; ++i) {
        ASSERT_LT(std::abs(out[2 * i]), 50) << "at frame " << i;
    }
}

}  // namespace
