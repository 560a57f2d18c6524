// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time to encode one minute of music-like 44.1 kHz stereo through the binding, beside bare
// LAME (linked directly, same settings) on the same samples. Goal: at most 1.05 times bare LAME.
//   encoder_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "Mp3Encoder.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Synthesizes one minute of stereo samples and times two ways of turning it into MP3. Both timed
// functions draw on the same samples, built once before any timing starts, and feed them in equal
// chunks at matching bitrates. One path goes through the encoder class and into a file; the other
// calls LAME directly and overwrites one memory buffer, so the gap between them includes the file
// output. Each iteration covers a whole stream, from set-up through to close.
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr uint32_t kChunkFrames = kRate;  // the recorder's one-second capture chunks

// Chords that change four times a second, each note with decaying harmonics, a different mix
// in each channel, and a noise burst on every beat: enough going on that LAME works as hard
// as on music.
std::vector<int16_t> MusicLikeMinute() {
    std::vector<int16_t> samples(size_t(kRate) * kSeconds * 2);
    // A fixed seed gives every run the same noise, so timings from separate runs stay comparable.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-1, 1);
    const double chords[4][3] = {
        {220.0, 277.2, 329.6}, {196.0, 246.9, 293.7}, {174.6, 220.0, 261.6}, {164.8, 207.7, 246.9}};
    const size_t beat = kRate / 4;
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const double t = double(i) / kRate;
        const double sinceBeat = double(i % beat) / kRate;
        // A beat is 11025 frames, so frame 25000 falls in beat 2 and takes the third chord; the
        // cycle restarts every second.
        const auto& chord = chords[(i / beat) % 4];
        double left = 0;
        double right = 0;
        for (int note = 0; note < 3; ++note) {
            for (int harmonic = 1; harmonic <= 6; ++harmonic) {
                const double tone =
                    std::sin(2 * std::numbers::pi * chord[note] * harmonic * t) / harmonic;
                left += tone * (note == 0 ? 1.0 : 0.6);
                right += tone * (note == 2 ? 1.0 : 0.6);
            }
        }
        const double envelope = std::exp(-3 * sinceBeat);
        const double hit = noise(random) * std::exp(-40 * sinceBeat);
        // The harmonics sum to at most 2.45 and the note weights to 2.2, so with the noise the
        // peak stays below 4000 * 6.4 = 25600, within int16_t.
        samples[2 * i] = int16_t(std::lround(4000 * (left * envelope + hit)));
        samples[2 * i + 1] = int16_t(std::lround(4000 * (right * envelope + hit)));
    }
    return samples;
}

const std::vector<int16_t>& Minute() {
    static const std::vector<int16_t> minute = MusicLikeMinute();
    return minute;
}

void BM_EncodeChunkToFile(benchmark::State& state) {
    const auto bitrate = uint32_t(state.range(0));
    const std::vector<int16_t>& minute = Minute();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("minute.mp3"));
    Mp3Encoder encoder;
    for (auto _ : state) {
        if (!encoder.open(bitrate, path, OutputClaim::Replace).ok()) {
            state.SkipWithError("the encoder stream did not open");
            break;
        }
        // The minute is exactly 60 chunks; a chunk size that doesn't divide 2646000 frames would
        // read past the end on the last pass.
        for (size_t frame = 0; frame < minute.size() / 2; frame += kChunkFrames) {
            // The size is in bytes: two channels of two bytes make 4 per frame, 176400 per chunk.
            encoder.encode(&minute[2 * frame], kChunkFrames * 4);
        }
        encoder.close();
    }
    state.SetItemsProcessed(state.iterations() * kSeconds * kRate);
}

void BM_BareLame(benchmark::State& state) {
    const int bitrate = int(state.range(0));
    // A copy, because LAME's interleaved call takes a non-const pointer.
    std::vector<int16_t> minute = Minute();
    // LAME's worst case for one call, 1.25 bytes per frame plus 7200: 62325 bytes here.
    std::vector<unsigned char> output(kChunkFrames * 5 / 4 + 7200);
    for (auto _ : state) {
        lame_t lame = lame_init();
        lame_set_in_samplerate(lame, kRate);
        lame_set_num_channels(lame, 2);
        lame_set_mode(lame, JOINT_STEREO);
        lame_set_out_samplerate(lame, bitrate > 32 ? kRate : kRate / 2);
        lame_set_VBR(lame, vbr_off);
        lame_set_brate(lame, bitrate);
        lame_set_extension(lame, 1);
        lame_set_copyright(lame, 1);
        lame_set_original(lame, 1);
        lame_set_error_protection(lame, 0);
        lame_set_bWriteVbrTag(lame, 0);
        lame_set_disable_reservoir(lame, 1);
        lame_set_strict_ISO(lame, 0);
        lame_set_write_id3tag_automatic(lame, 0);
        // Must follow all the setters, since it fixes the stream's configuration from them.
        lame_init_params(lame);
        for (size_t frame = 0; frame < minute.size() / 2; frame += kChunkFrames) {
            benchmark::DoNotOptimize(lame_encode_buffer_interleaved(
                lame, &minute[2 * frame], kChunkFrames, output.data(), int(output.size())));
        }
        // Drains the frames LAME still holds back, so the whole minute is counted.
        benchmark::DoNotOptimize(lame_encode_flush(lame, output.data(), int(output.size())));
        lame_close(lame);
    }
    state.SetItemsProcessed(state.iterations() * kSeconds * kRate);
}

BENCHMARK(BM_EncodeChunkToFile)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLame)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
