// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "CaptureDevice.h"

// How far a recording has come, published for the user interface to show: the sound captured,
// the file written and the level of what arrives.
struct RecordingProgress {
    // Quieter than this (-60 dBFS) for this long is taken for an input that delivers nothing.
    static constexpr float kSilencePeak = 0.001f;
    static constexpr uint64_t kSilenceWarningFrames = 5 * CaptureFormat::kRate;

    uint64_t frames = 0;          // sound captured, in frames of CaptureFormat::kRate
    uint64_t bytesWritten = 0;    // the MP3 file's size
    std::array<float, 2> peak{};  // the loudest sample per channel since the last one, full scale 1
    std::array<bool, 2> clipped{};  // a sample of the channel reached full scale in this recording
    uint64_t silentFrames = 0;      // the sound just captured that stayed below kSilencePeak
    bool soundHeard = false;        // any sound at or above kSilencePeak in this recording
    double secondsLeft = -1;  // recording time the output's filesystem still holds; < 0: unknown
    // Recording the input and the computer's sound together: the figures above are the
    // input's, these the computer's.
    bool withComputerSound = false;
    std::array<float, 2> computerPeak{};
    uint64_t computerSilentFrames = 0;

    double seconds() const { return static_cast<double>(frames) / CaptureFormat::kRate; }
    bool silent() const { return silentFrames >= kSilenceWarningFrames; }
    bool computerSilent() const {
        return withComputerSound && computerSilentFrames >= kSilenceWarningFrames;
    }
};

// The level figures are per channel of the captured sound's 16-bit stereo.
static_assert(CaptureFormat::kChannels == 2 && CaptureFormat::kBitsPerSample == 16);

// The loudest magnitude of each channel of a stretch of interleaved 16-bit stereo, and whether a
// sample reached full scale.
struct SoundLevel {
    std::array<float, 2> peak{};
    std::array<bool, 2> clipped{};
};
SoundLevel LevelOf(const char* data, uint32_t bytes);

// How many seconds at `bitrate` kbit/s the filesystem that holds `path` still has room for; -1
// when that cannot be found out.
double SecondsOfSpaceLeft(const QString& path, uint32_t bitrate);
