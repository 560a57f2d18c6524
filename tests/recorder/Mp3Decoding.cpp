/*
 * Decodes an MP3 through libmpg123 into 16-bit samples and measures the result. DecodeMp3 counts
 * the sample frames and keeps the first channel; seconds() works from the count, while frequency()
 * and toneLevel() work from the kept samples. A file that fails partway keeps what was decoded up
 * to then, with ok left false, so check ok before trusting the measurements.
 */
#include "Mp3Decoding.h"

#include <mpg123.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {
// LAME's encoder delay plus the decoder's: the silence in front of the sound.
constexpr uint64_t kCodecDelayFrames = 576 + 529;

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
}  // namespace

// At 44100 Hz, 45205 frames less the delay of 1105 give 1 second. The early return also keeps the
// unsigned subtraction from wrapping on a very short file.
double DecodedMp3::seconds() const {
    if (sampleRate == 0 || frames < kCodecDelayFrames) {
        return 0;
    }
    return static_cast<double>(frames - kCodecDelayFrames) / sampleRate;
}

// A tone crosses zero twice per period. Of 44100 samples at 44100 Hz, the middle 22050 last 0.5 s;
// 440 crossings there give 440 / 2 / 0.5 = 440 Hz. With no samples and no rate the span is NaN,
// which fails the comparison and yields 0.
double DecodedMp3::frequency() const {
    const size_t from = left.size() / 4;
    const size_t to = left.size() - left.size() / 4;
    size_t crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if ((left[i - 1] < 0) != (left[i] < 0)) {
            ++crossings;
        }
    }
    const double span = static_cast<double>(to - from) / sampleRate;
    return span > 0 ? crossings / 2.0 / span : 0;
}

// Correlates the samples with a cosine and a sine at the frequency, so the phase does not matter.
// A sine with a peak of 16384 gives about 0.5.
double DecodedMp3::toneLevel(double frequency) const {
    if (left.empty()) {
        return 0;
    }
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    double re = 0;
    double im = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        re += left[i] * std::cos(w * i);
        im -= left[i] * std::sin(w * i);
    }
    return 2 * std::hypot(re, im) / left.size() / 32768.0;
}

DecodedMp3 DecodeMp3(const QString& path) {
    DecodedMp3 result;
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
    if (!handle) {
        return result;
    }
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted formats so that only signed 16-bit output is allowed below; the cast to
    // int16_t depends on it.
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open(handle.get(), path.toLocal8Bit().constData()) != MPG123_OK) {
        return result;
    }
    std::vector<unsigned char> chunk(1 << 16);
    int encoding = 0;
    for (;;) {
        size_t done = 0;
        const int status = mpg123_read(handle.get(), chunk.data(), chunk.size(), &done);
        if (status == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle.get(), &result.sampleRate, &result.channels, &encoding);
            mpg123_frameinfo info{};
            if (mpg123_info(handle.get(), &info) == MPG123_OK) {
                result.bitrate = info.bitrate;
            }
        }
        // channels stays 0 until the format is known, and it is both the loop's step and a
        // divisor.
        if (result.channels > 0) {
            const auto* samples = reinterpret_cast<const int16_t*>(chunk.data());
            const size_t count = done / sizeof(int16_t);
            for (size_t i = 0; i < count; i += result.channels) {
                result.left.push_back(samples[i]);
            }
            result.frames += count / result.channels;
        }
        // Tested after the samples are stored, so that any delivered with the final status are
        // kept.
        if (status == MPG123_DONE) {
            result.ok = true;
            break;
        }
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
            break;
        }
    }
    mpg123_close(handle.get());
    return result;
}
