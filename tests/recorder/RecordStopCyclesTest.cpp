// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecorderFixture.h"

namespace {

using RecordStopCycles = RecorderFixture;

// Presses in every interleaving with the worker: Stop before it has opened anything, Stop
// while it captures, Stop again while the take is finished, Record as soon as it is. None may
// leave two threads waiting for each other, and the window always shows the recorder's own
// state.
TEST_F(RecordStopCycles, QuickPressesNeverDeadlockAndEndIdle) {
    // As the window does: its state says which of the two a press is.
    const auto press = [this] {
        if (window.recording) {
            recorder->stop();
        } else {
            recorder->start(job());
        }
    };
    press();
    for (int cycle = 0; cycle < 200; ++cycle) {
        switch (cycle % 4) {
            case 0:  // the recording is under way
                ASSERT_TRUE(RunEventsUntil([this] { return capture.capturing(); }));
                EXPECT_TRUE(window.recording) << cycle;
                capture.advance(kRate / 4);
                break;
            case 1:  // the worker's posts may be waiting
                QCoreApplication::processEvents();
                break;
            default:  // nothing ran yet
                break;
        }
        press();
        press();  // while it is finished: nothing
        ASSERT_TRUE(idle()) << cycle;
        press();
        ASSERT_TRUE(window.recording) << cycle;
    }
    press();
    ASSERT_TRUE(idle());
    // A Stop before any sound says so; nothing else is told.
    for (const QString& message : window.messages) {
        EXPECT_TRUE(message.startsWith("No sound was recorded")) << message.toStdString();
    }
    EXPECT_EQ(window.callsOffThread, 0);
}

}  // namespace
