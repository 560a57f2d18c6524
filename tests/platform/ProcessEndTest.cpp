// SPDX-License-Identifier: GPL-3.0-or-later
// EndProcess, in a program of its own: the status and the output come through, the exit-time
// destructors do not run, and a leak-checked build still finds leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ChildProcess.h"
#include "ProcessEnd.h"

TEST(ProcessEnd, KeepsStatusAndOutputAndRunsNoExitTimeDestructor) {
    for (const char* status : {"0", "7"}) {
        ChildProcess probe({ZELMORA_PROCESS_END_PROBE, "plain", status});
        EXPECT_EQ(probe.readAll(), "written");
        EXPECT_EQ(probe.wait(), std::atoi(status));
    }
}

TEST(ProcessEnd, LeakCheckedBuildStillFindsLeaks) {
#ifdef ZELMORA_LEAK_CHECKED_BUILD
    ChildProcess probe({ZELMORA_PROCESS_END_PROBE, "leak", "0"});
    EXPECT_NE(probe.readAll().find("LeakSanitizer: detected memory leaks"), std::string::npos);
    EXPECT_NE(probe.wait(), 0);
#else
    GTEST_SKIP() << "this build checks no leaks";
#endif
}
