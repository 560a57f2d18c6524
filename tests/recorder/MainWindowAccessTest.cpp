// The converter's way to the window, until it posts on its own.
#include <gtest/gtest.h>

#include <QThread>
#include <map>
#include <thread>

#include "ControlIds.h"
#include "EnableMainControls.h"
#include "EventLoopWait.h"
#include "MainWindowAccess.h"

namespace {

// The window as the converter sees it: its controls' enabled states and title, in memory.
class FakeMainWindow : public MainWindowControls {
public:
    bool hasControl(int id) const override {
        check();
        return id != IDC_PLAYER;  // one control the window lacks: it is skipped
    }
    void setControlEnabled(int id, bool enabled) override {
        check();
        enablings.push_back({id, enabled});
    }
    // The overrides without check() only complete the interface: they neither count the calling
    // thread nor log anything.
    QString controlText(int) const override { return {}; }
    void setControlText(int, const QString&) override {}
    int selectedDeviceNumber() const override { return -1; }
    void setTitle(const QString& text) override {
        check();
        title = text;
    }
    void putPlayerUrl(const QString&) override {}
    void showMessage(const QString&) override {}

    std::vector<std::pair<int, bool>> enablings;
    QString title;
    mutable int callsOffThread = 0;

private:
    void check() const {
        if (QThread::currentThread() != m_thread) {
            ++callsOffThread;
        }
    }
    // Taken when the window is constructed, so the test body has to create it on the thread that
    // runs the event loop.
    QThread* m_thread = QThread::currentThread();
};

// Ties registration to the window's lifetime. The member is built before the constructor body
// registers it, and the destructor body takes it back before the member is destroyed, so the
// registered pointer never outlives the window.
struct Registered {
    FakeMainWindow window;
    Registered() { SetMainWindow(&window); }
    ~Registered() { SetMainWindow(nullptr); }
};

TEST(MainWindowAccess, PostsRunOnTheUserInterfaceThreadInOrderAndNeverWait) {
    Registered registered;
    std::thread worker([] {
        PostToMainWindow([](MainWindowControls& w) { w.setTitle("Saving..."); });
        PostToMainWindow([](MainWindowControls& w) { w.setTitle("Saving..., then done"); });
    });
    worker.join();  // the posts did not wait for this thread
    // The worker has ended, but its posts still need this thread's event loop, which has not run
    // since they were made.
    EXPECT_TRUE(registered.window.title.isEmpty());
    // Both posts write the same title, so the second text remains only if it ran last.
    ASSERT_TRUE(RunEventsUntil([&] { return registered.window.title == "Saving..., then done"; }));
    EXPECT_EQ(registered.window.callsOffThread, 0);
}

TEST(MainWindowAccess, PostWithNoWindowOrPendingWhenItGoesIsDropped) {
    std::thread before([] { PostToMainWindow([](MainWindowControls& w) { w.setTitle("lost"); }); });
    before.join();
    auto registered = std::make_unique<Registered>();  // registered after that post: not its
    std::thread pending(
        [] { PostToMainWindow([](MainWindowControls& w) { w.setTitle("pending"); }); });
    pending.join();
    // `registered` still owns the window after it is taken back below, so this reference stays
    // valid for the title check.
    FakeMainWindow& window = registered->window;
    SetMainWindow(nullptr);  // taken back before the post ran
    // Gives any post still queued its chance to run: either "lost" or "pending" would leave the
    // title non-empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.title.isEmpty());
    // Calls SetMainWindow(nullptr) a second time, through the destructor.
    registered.reset();
}

TEST(EnableMainControls, SwitchesTheControlsInTheirOrderAndKeepsRecordOnRequest) {
    struct Case {
        bool enable;
        bool keepRecordButton;
        std::vector<int> expected;
    };
    // Only the first case keeps the record button, so IDOK is missing from its list alone; in the
    // others it comes between IDC_CONVERT_OPTIONS and IDC_INPUT_SOURCE. No list holds IDC_PLAYER,
    // which hasControl denies.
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
        // Called off the window's thread on purpose: switching a control directly from here would
        // show up in callsOffThread. The lambda may hold `c` by reference because join() comes
        // before the loop moves on.
        std::thread worker([&] { EnableMainControls(c.enable, c.keepRecordButton); });
        worker.join();
        // The wait can end at the first logged switch, so the comparison of the whole list relies
        // on the switches arriving together.
        ASSERT_TRUE(RunEventsUntil([&] { return !registered.window.enablings.empty(); }));
        std::vector<int> ids;
        for (const auto& [id, enabled] : registered.window.enablings) {
            EXPECT_EQ(enabled, c.enable);
            ids.push_back(id);
        }
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(registered.window.callsOffThread, 0);
    }
}

}  // namespace
