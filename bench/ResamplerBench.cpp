// SPDX-License-Identifier: GPL-3.0-or-later
// The converters that could follow the computer's clock, on the same sound and the same moving
// ratio: a 1 kHz tone at -6 dBFS (16-bit) converted in the mix's 100 ms blocks while the ratio
// moves as the mix's steering moves it. Reported per converter and course of the ratio:
//   ms_per_s  CPU milliseconds per second of sound (this thread's own clock)
//   rest_db   everything but the tone, in dB below it, in the worst three seconds from the
//             tenth on (16-bit sound itself holds it near -89 dB)
// The courses: Settling, the ratio finding a clock 300 ppm off with the steering's 20 s time
// constant; Wandering, +-150 ppm and back over 30 s.
// libsamplerate ramps from one block's ratio to the next. speexdsp takes each new ratio at once
// and rebuilds its filter; its ratio is a fraction whose denominator must stay below 65536 (the
// phase is rescaled to a new denominator in 32 bits: a finer one fails with
// RESAMPLER_ERR_OVERFLOW and leaves the state half set), and it reduces the fraction, so that
// one of small terms (the input rate in whole Hz, 44100/44100 at worst) loses the phase between
// two samples at each change.
//   resampler_bench
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "ToneSpectrum.h"

#ifdef ZELMORA_BENCH_SPEEXDSP
#include <speex/speex_resampler.h>
#endif

namespace {

constexpr double kRate = 44100;
constexpr size_t kBlock = 4410;  // the mix's 100 ms
constexpr int kSeconds = 40;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

enum class Course { Settling, Wandering };

// How much faster the computer's clock is taken to run, in the block starting at `seconds`.
double Correction(Course course, double seconds) {
    if (course == Course::Settling) {
        return 300e-6 * (1 - std::exp(-seconds / 20));
    }
    return 150e-6 * std::sin(2 * std::numbers::pi * seconds / 30);
}

// The tone, interleaved stereo floats of 16-bit samples, enough for any ratio.
std::vector<float> Tone() {
    const size_t frames = static_cast<size_t>((kSeconds + 1) * kRate);
    std::vector<float> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double phase = std::fmod(1000.0 * static_cast<double>(i), kRate) / kRate;
        const auto value = static_cast<float>(
            std::lrint(16384 * std::sin(2 * std::numbers::pi * phase)) / 32768.0);
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

// Everything but the tone, in dB against it, over three seconds of `left` from `from` (one
// channel, already rounded to 16-bit).
constexpr size_t kLength = kToneSpectrumFrames;
double RestDb(const std::vector<double>& left, size_t from) {
    return LevelBesideTone(left, from, 1000, kRate);
}

// Converts the tone block by block; `convert(in, inFrames, out, correction)` makes kBlock
// frames into `out` and returns the input frames it used.
template <class Convert>
void Run(benchmark::State& state, Course course, Convert convert) {
    const std::vector<float> tone = Tone();
    const size_t blocks = static_cast<size_t>(kSeconds * kRate) / kBlock;
    for (auto _ : state) {
        std::vector<double> left;
        left.reserve(blocks * kBlock);
        std::vector<float> out(kBlock * 2);
        size_t head = 0;
        double busy = 0;
        for (size_t b = 0; b < blocks; ++b) {
            const double correction = Correction(course, static_cast<double>(b * kBlock) / kRate);
            const double before = ThreadSeconds();
            head += convert(tone.data() + head * 2, tone.size() / 2 - head, out.data(), correction);
            busy += ThreadSeconds() - before;
            for (size_t f = 0; f < kBlock; ++f) {
                left.push_back(std::lrint(out[2 * f] * 32768.0) / 32768.0);
            }
        }
        state.counters["ms_per_s"] = busy * 1e3 / kSeconds;
        // The worst of the three-second stretches from the tenth second on: a converter may
        // be clean between two changes of its ratio and not across one.
        double worst = -1000;
        for (size_t from = static_cast<size_t>(10 * kRate); from + kLength <= left.size();
             from += kLength) {
            worst = std::max(worst, RestDb(left, from));
        }
        state.counters["rest_db"] = worst;
    }
}

// As the mix uses it: the fastest band-limited converter, the ratio given for each block.
void LibsamplerateFastest(benchmark::State& state, Course course) {
    int failure = 0;
    SRC_STATE* converter = src_new(SRC_SINC_FASTEST, 2, &failure);
    Run(state, course, [&](const float* in, size_t inFrames, float* out, double correction) {
        size_t used = 0;
        size_t made = 0;
        while (made < kBlock) {
            SRC_DATA data{};
            data.data_in = in + used * 2;
            data.input_frames = static_cast<long>(inFrames - used);
            data.data_out = out + made * 2;
            data.output_frames = static_cast<long>(kBlock - made);
            data.src_ratio = 1 / (1 + correction);
            if (src_process(converter, &data) != 0) {
                state.SkipWithError(src_strerror(src_error(converter)));
                break;
            }
            used += static_cast<size_t>(data.input_frames_used);
            made += static_cast<size_t>(data.output_frames_gen);
        }
        return used;
    });
    src_delete(converter);
}

#ifdef ZELMORA_BENCH_SPEEXDSP
// Quality 3, the lowest that keeps a still ratio's tone at the 16-bit floor. The ratio is
// input over output frames as numerator over `denominator`; with `wholeHz` the input rate in
// whole Hz over 44100, which speexdsp reduces.
void Speexdsp(benchmark::State& state, Course course, uint32_t denominator) {
    int failure = 0;
    SpeexResamplerState* converter = speex_resampler_init(
        2, static_cast<uint32_t>(kRate), static_cast<uint32_t>(kRate), 3, &failure);
    Run(state, course, [&](const float* in, size_t inFrames, float* out, double correction) {
        auto numerator =
            static_cast<uint32_t>(std::lrint(static_cast<double>(denominator) * (1 + correction)));
        if (denominator > kRate && numerator == denominator) {
            ++numerator;  // a ratio of 1/1 would lose the phase
        }
        if (const int error = speex_resampler_set_rate_frac(converter, numerator, denominator,
                                                            static_cast<uint32_t>(kRate),
                                                            static_cast<uint32_t>(kRate));
            error != RESAMPLER_ERR_SUCCESS) {
            state.SkipWithError(speex_resampler_strerror(error));
        }
        size_t used = 0;
        size_t made = 0;
        while (made < kBlock && used < inFrames) {
            auto takeIn = static_cast<uint32_t>(std::min<size_t>(inFrames - used, 2 * kBlock));
            auto makeOut = static_cast<uint32_t>(kBlock - made);
            speex_resampler_process_interleaved_float(converter, in + used * 2, &takeIn,
                                                      out + made * 2, &makeOut);
            used += takeIn;
            made += makeOut;
        }
        return used;
    });
    speex_resampler_destroy(converter);
}
#endif

BENCHMARK_CAPTURE(LibsamplerateFastest, Settling, Course::Settling)->Iterations(1);
BENCHMARK_CAPTURE(LibsamplerateFastest, Wandering, Course::Wandering)->Iterations(1);
#ifdef ZELMORA_BENCH_SPEEXDSP
// The finest denominator speexdsp takes: a prime, so that no ratio reduces.
BENCHMARK_CAPTURE(Speexdsp, Settling_Fine, Course::Settling, 65521)->Iterations(1);
BENCHMARK_CAPTURE(Speexdsp, Wandering_Fine, Course::Wandering, 65521)->Iterations(1);
// The input rate in whole Hz, as a server's variable-rate stream takes it.
BENCHMARK_CAPTURE(Speexdsp, Settling_WholeHz, Course::Settling, 44100)->Iterations(1);
BENCHMARK_CAPTURE(Speexdsp, Wandering_WholeHz, Course::Wandering, 44100)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
