// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>

#include "RecorderFixture.h"

namespace {

using EncoderMissing = RecorderFixture;

// This program's folder holds a libmp3lame.so.0 that is no library, which the binding tries
// first: the encoder cannot be loaded.
TEST_F(EncoderMissing, IsToldAndLeavesAnEarlierFileAsItWas) {
    {
        QFile earlier(path());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier recording");
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        window.messages.clear();
        recorder->start(job());
        ASSERT_TRUE(idle());
        ASSERT_EQ(window.messages.size(), 1);
        EXPECT_TRUE(window.messages[0].contains("The MP3 encoder could not be loaded"));
        EXPECT_TRUE(window.messages[0].contains("libmp3lame"));
        EXPECT_FALSE(capture.capturing());
        QFile earlier(path());
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "an earlier recording");
    }
}

}  // namespace
