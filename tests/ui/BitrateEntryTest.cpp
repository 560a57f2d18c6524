// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "BitrateEntry.h"

namespace {

// Checks ScanBitrate against a table of texts: leading blanks, one plus sign and trailing text are
// accepted, while a missing number, a blank or second sign after the plus, or a huge number gives
// 128.
TEST(ScanBitrate, ReadsTheIntegerAtTheStartOrGives128) {
    const std::vector<std::pair<QString, uint32_t>> cases = {
        {"64 Kbps", 64},    {"16 Kbps", 16},           {" +64 Kbps", 64},
        {"\t 32 Kbps", 32}, {"320Kbps", 320},          {"Kbps", 128},
        {"", 128},          {"+ 64 Kbps", 128},        {"x64 Kbps", 128},
        {"+-5", 128},       {"99999999999 Kbps", 128}, {"8", 8},
    };
    for (const auto& [text, bitrate] : cases) {
        EXPECT_EQ(ScanBitrate(text), bitrate) << text.toStdString();
    }
}

}  // namespace
