// SPDX-License-Identifier: GPL-3.0-or-later
#include "TonePresence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

constexpr double kToneWindowSeconds = 0.1;
// Below -40 dBFS: silence next to a tone at -18 dBFS (the feed's) or louder.
constexpr int kQuiet = 328;
// A silent stretch this long is no tone: a tone as soft as -30 dBFS spends well under a
// millisecond below kQuiet at each zero crossing.
constexpr double kQuietStretchSeconds = 0.002;
// The tone's share of a window's energy, at least: recorded or decoded sound leaves its share
// at about 1, noise or garbage near 0.
constexpr double kToneShare = 0.8;
// The tone's energy is summed over blocks of 10 ms, each on its own phase: a jump of the
// tone's phase (a splice) costs one block, not the window.
constexpr size_t kBlocksPerWindow = 10;

}  // namespace

std::ostream& operator<<(std::ostream& out, const TonePresence& presence) {
    if (presence.throughout()) {
        return out << "the tone throughout its " << presence.windows << " windows";
    }
    out << "the tone missing from " << presence.withoutIt.size() << " of " << presence.windows
        << " windows of 100 ms:";
    for (const ToneWindow& window : presence.withoutIt) {
        char line[160];
        std::snprintf(
            line, sizeof line,
            "\n  at %.2f s: %s (silent for %.1f ms; of the rest %.1f%% at the tone; "
            "level %.1f dBFS)",
            window.at, window.holds == ToneWindow::Holds::Silence ? "silence" : "other sound",
            window.quietMs, window.toneShare * 100, 20 * std::log10(std::max(window.level, 1e-6)));
        out << line;
    }
    return out;
}

TonePresence FindTone(const int16_t* samples, size_t channels, size_t first, size_t last,
                      double framesPerSecond, double frequency) {
    const auto at = [&](size_t frame) { return static_cast<double>(samples[frame * channels]); };
    // Frames in a silent stretch long enough to be no tone.
    const auto stretch = static_cast<size_t>(kQuietStretchSeconds * framesPerSecond);
    std::vector<bool> silent(last > first ? last - first : 0, false);
    for (size_t i = first; i < last;) {
        size_t end = i;
        while (end < last && std::abs(at(end)) < kQuiet) {
            ++end;
        }
        if (end - i >= stretch && end > i) {
            std::fill(silent.begin() + static_cast<std::ptrdiff_t>(i - first),
                      silent.begin() + static_cast<std::ptrdiff_t>(end - first), true);
        }
        i = std::max(end, i + 1);
    }

    TonePresence presence;
    const auto windowFrames =
        static_cast<size_t>(std::lround(kToneWindowSeconds * framesPerSecond));
    const size_t blockFrames = windowFrames / kBlocksPerWindow;
    const double w = 2 * std::numbers::pi * frequency / framesPerSecond;
    for (size_t start = first; windowFrames > 0 && start + windowFrames <= last;
         start += windowFrames, ++presence.windows) {
        double energy = 0;
        double loudEnergy = 0;  // of the blocks without a silent stretch
        double toneEnergy = 0;
        size_t quiet = 0;
        size_t longestQuiet = 0;
        for (size_t block = start; block < start + windowFrames; block += blockFrames) {
            const size_t end = std::min(block + blockFrames, start + windowFrames);
            double blockEnergy = 0;
            double re = 0;
            double im = 0;
            bool hasSilence = false;
            for (size_t i = block; i < end; ++i) {
                const double x = at(i);
                blockEnergy += x * x;
                re += x * std::cos(w * static_cast<double>(i - block));
                im -= x * std::sin(w * static_cast<double>(i - block));
                quiet = silent[i - first] ? quiet + 1 : 0;
                longestQuiet = std::max(longestQuiet, quiet);
                hasSilence = hasSilence || silent[i - first];
            }
            energy += blockEnergy;
            if (!hasSilence) {
                loudEnergy += blockEnergy;
                toneEnergy += 2 * (re * re + im * im) / static_cast<double>(end - block);
            }
        }
        const double share = loudEnergy > 0 ? std::min(1.0, toneEnergy / loudEnergy) : 0;
        const bool silence = longestQuiet > 0;
        if (!silence && share >= kToneShare) {
            continue;
        }
        ToneWindow window;
        window.at = static_cast<double>(start - first) / framesPerSecond;
        window.holds = share < kToneShare && loudEnergy > 0 ? ToneWindow::Holds::OtherSound
                                                            : ToneWindow::Holds::Silence;
        window.toneShare = share;
        window.quietMs = 1000 * static_cast<double>(longestQuiet) / framesPerSecond;
        window.level = std::sqrt(energy / static_cast<double>(windowFrames)) / 32768;
        presence.withoutIt.push_back(window);
    }
    return presence;
}
