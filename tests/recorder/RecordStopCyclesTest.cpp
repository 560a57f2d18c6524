#include "RecorderFixture.h"

namespace {

using RecordStopCycles = RecorderFixture;

// Presses in every interleaving with the worker: Stop before its first calls to the window
// have run, Stop while it captures, Record at once after Stop. None may leave two threads
// waiting for each other, and a new recording's disabling of the controls is the one that
// holds.
TEST_F(RecordStopCycles, QuickPressesNeverDeadlockAndEndIdle) {
    OnRecordStop();
    for (int cycle = 0; cycle < 200; ++cycle) {
        switch (cycle % 4) {
            case 0:  // the recording is under way
                ASSERT_TRUE(RunEventsUntil([this] { return capture.capturing(); }));
                EXPECT_FALSE(window.enabled(IDC_BROWSE)) << cycle;
                EXPECT_FALSE(window.enabled(IDC_BITRATE)) << cycle;
                EXPECT_TRUE(window.enabled(IDOK)) << cycle;
                capture.advance(kRate / 4);
                break;
            case 1:  // the worker's calls may be waiting
                QCoreApplication::processEvents();
                break;
            default:  // nothing ran yet
                break;
        }
        OnRecordStop();
        ASSERT_EQ(caption(), "Record") << cycle;
        OnRecordStop();
        ASSERT_EQ(caption(), "Stop") << cycle;
    }
    OnRecordStop();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("|").toStdString();
    EXPECT_EQ(window.callsOffThread, 0);
}

}  // namespace
