// SPDX-License-Identifier: GPL-3.0-or-later
// What a tone became on its way through a converter: the tests' check of the mix and the
// converters' benchmark judge it alike. Header only, so that a benchmark needs nothing linked.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

// How many frames are judged: 2^17, three seconds at 44.1 kHz.
inline constexpr size_t kToneSpectrumFrames = 131072;

// Everything but the tone at `frequency` (what lies within 8 bins of it), in dB against the
// tone, over kToneSpectrumFrames of one channel from `from`, under a Blackman-Harris window,
// whose own leak is below -92 dB.
inline double LevelBesideTone(const std::vector<double>& samples, size_t from, double frequency,
                              double rate) {
    constexpr size_t n = kToneSpectrumFrames;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = 2 * std::numbers::pi * i / (n - 1);
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        a[i] = samples[from + i] * w;
    }
    // A radix-2 transform, in place.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / length);
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
    const double binOfTone = frequency * n / rate;
    double tone = 0;
    double rest = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        (std::fabs(k - binOfTone) <= 8 ? tone : rest) += std::norm(a[k]);
    }
    return 10 * std::log10(rest / tone);
}
