// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// What ends a take on its own, each limit optional. Time is counted in recorded sound, frames
// of CaptureFormat::kRate, never on a wall clock: a clock change or a suspend neither stretches
// nor cuts it, and sound that is not recorded does not count.
struct StopLimits {
    // So much recorded sound, counted from the take's start or from when the limit was set
    // while it ran, whichever is later.
    std::optional<uint64_t> frames;
    std::optional<uint64_t> bytes;         // the file's size
    std::optional<uint64_t> silentFrames;  // unbroken silence, which the take keeps

    bool any() const { return frames || bytes || silentFrames; }
    bool operator==(const StopLimits&) const = default;
};

// Which limit ended a take, if one did.
enum class StopCause { None, Duration, Size, Silence };
