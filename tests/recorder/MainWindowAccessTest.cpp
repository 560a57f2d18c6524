#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ControlIds.h"
#include "EnableMainControls.h"
#include "EventLoopWait.h"
#include "FakeMainWindow.h"
#include "MainWindowAccess.h"

namespace {

struct Registered {
    FakeMainWindow window;
    Registered() { SetMainWindow(&window); }
    ~Registered() { SetMainWindow(nullptr); }
};

TEST(MainWindowAccess, WorkerCallsRunOnTheUserInterfaceThreadInOrder) {
    Registered registered;
    std::atomic<bool> finished = false;
    QString bitrate;
    std::thread worker([&] {
        PostToMainWindow([](MainWindowControls& w) { w.setControlText(IDC_BITRATE, "16 Kbps"); });
        bitrate = CallMainWindow([](MainWindowControls& w) { return w.controlText(IDC_BITRATE); });
        PostToMainWindow([](MainWindowControls& w) { w.setTitle("Saving..."); });
        finished = true;
    });
    ASSERT_TRUE(RunEventsUntil([&] { return finished.load(); }));
    worker.join();
    ASSERT_TRUE(RunEventsUntil([&] { return registered.window.title == "Saving..."; }));
    EXPECT_EQ(bitrate, "16 Kbps");
    EXPECT_EQ(registered.window.callsOffThread, 0);
}

TEST(MainWindowAccess, WaitOnTheUserInterfaceThreadServesTheWorkersCalls) {
    Registered registered;
    registered.window.selectDevice(7);
    std::atomic<bool> ended = false;
    int device = -2;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            device = CallMainWindow([](MainWindowControls& w) { return w.selectedDeviceNumber(); });
        }
        ended = true;
        WakeMainWindowWaiter();
    });
    // No event loop runs here: only the wait itself can answer the worker.
    ServeMainWindowCallsUntil([&] { return ended.load(); });
    worker.join();
    EXPECT_EQ(device, 7);
}

TEST(MainWindowAccess, CallsMadeOnTheUserInterfaceThreadRunAfterQueuedOnes) {
    Registered registered;
    std::thread worker(
        [] { PostToMainWindow([](MainWindowControls& w) { w.setTitle("from worker"); }); });
    worker.join();
    PostToMainWindow([&registered](MainWindowControls& w) {
        w.setTitle(registered.window.title + ", then here");
    });
    EXPECT_EQ(registered.window.title, "from worker, then here");
}

TEST(MainWindowAccess, WindowTakenBackReleasesAWaitingWorker) {
    auto registered = std::make_unique<Registered>();
    registered->window.selectDevice(3);
    std::atomic<bool> queued = false;
    int device = 99;
    std::thread worker([&] {
        queued = true;
        device = CallMainWindow([](MainWindowControls& w) { return w.selectedDeviceNumber(); });
    });
    while (!queued) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    registered.reset();
    worker.join();
    EXPECT_EQ(device, 0);
    // With no window, calls neither wait nor run.
    EXPECT_EQ(CallMainWindow([](MainWindowControls& w) { return w.controlText(IDOK); }), "");
}

TEST(EnableMainControls, SwitchesTheControlsInTheirOrderAndKeepsRecordOnRequest) {
    struct Case {
        bool enable;
        bool keepRecordButton;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {false,
         true,
         {IDC_BROWSE, IDC_HOME_PAGE, IDC_HELP_BUTTON, IDC_CONVERT_SAVE, IDC_CONVERT_OPTIONS,
          IDC_INPUT_SOURCE, IDC_BITRATE}},
        {false,
         false,
         {IDC_BROWSE, IDC_HOME_PAGE, IDC_HELP_BUTTON, IDC_CONVERT_SAVE, IDC_CONVERT_OPTIONS, IDOK,
          IDC_INPUT_SOURCE, IDC_BITRATE}},
        {true,
         false,
         {IDC_BROWSE, IDC_HOME_PAGE, IDC_HELP_BUTTON, IDC_CONVERT_SAVE, IDC_CONVERT_OPTIONS, IDOK,
          IDC_INPUT_SOURCE, IDC_BITRATE}},
    };
    for (const Case& c : cases) {
        Registered registered;
        std::thread worker([&] { EnableMainControls(c.enable, c.keepRecordButton); });
        worker.join();
        ASSERT_TRUE(RunEventsUntil([&] { return !registered.window.enablings.empty(); }));
        std::vector<int> ids;
        for (const auto& e : registered.window.enablings) {
            EXPECT_EQ(e.enabled, c.enable);
            ids.push_back(e.id);
        }
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(registered.window.callsOffThread, 0);
    }
}

}  // namespace
