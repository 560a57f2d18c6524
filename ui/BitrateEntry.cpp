// SPDX-License-Identifier: GPL-3.0-or-later
#include "BitrateEntry.h"

#include <charconv>
#include <string>
#include <system_error>

// Steps past blanks and a plus sign, then converts the digits found there and ignores the rest, so
// " +64 Kbps" gives 64.
uint32_t ScanBitrate(const QString& text) {
    constexpr uint32_t kDefaultBitrate = 128;
    const std::string bytes = text.toStdString();
    const char* at = bytes.c_str();
    const char* end = at + bytes.size();
    while (at != end && (*at == ' ' || (*at >= '\t' && *at <= '\r'))) {
        ++at;
    }
    // from_chars takes a minus sign but no plus sign.
    if (at != end && *at == '+' && at + 1 != end && *(at + 1) != '-') {
        // With a minus next, the plus stays and stops the parse: "+-5" gives 128, not -5.
        ++at;
    }
    int value = 0;
    const auto [stop, error] = std::from_chars(at, end, value);
    // Digits too large for an int also end here: "9999999999" gives 128.
    if (error != std::errc() || stop == at) {
        return kDefaultBitrate;
    }
    return static_cast<uint32_t>(value);
}
