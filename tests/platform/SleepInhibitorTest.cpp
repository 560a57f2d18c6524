// SPDX-License-Identifier: GPL-3.0-or-later
// The sleep inhibitor against stand-ins for the desktop portal and logind on private buses.
// Qt connects to the session and system buses once per process, from the environment, so
// each case runs in a process of its own (one ctest entry per case) with buses of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVariantMap>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DesktopBusStandIns.h"
#include "EventLoopWait.h"
#include "SleepInhibitor.h"

namespace {

// Runs the event loop until done() holds; false after the timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    return RunEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

// Counts the cases started in this process. It is global because the test framework builds a new
// fixture object for every case.
int g_casesRun = 0;

class SleepInhibitorTest : public ::testing::Test {
protected:
    // Runs before the case's body. A second case in the same process raises the count to 2, and
    // the fatal assertion then keeps its body from running against buses Qt has already settled
    // on.
    void SetUp() override {
        ASSERT_EQ(++g_casesRun, 1) << "one case per process: Qt reaches the buses only once";
    }
    // Must come before anything asks Qt for the session or system bus, so each case calls it
    // before making an inhibitor; a later change of the variables would not move an open
    // connection.
    static void useBuses(const std::string& session, const std::string& system) {
        setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", system.c_str(), 1);
    }
};

// No socket exists at this path, so connecting fails. A case gives it for the bus that must play
// no part.
constexpr const char* kNoBus = "unix:path=/nonexistent/zelmora-bus";

}  // namespace

TEST_F(SleepInhibitorTest, PortalHoldsSuspendAndIdleUntilReleased) {
    PrivateBus session;
    useBuses(session.address(), kNoBus);
    QDBusConnection portalBus = session.connect(QStringLiteral("portal"));
    // The name and the object are in place before the inhibitor exists, so its first call finds
    // someone to answer.
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    StandInPortal portal(portalBus);
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));

    auto inhibitor = std::make_unique<SleepInhibitor>();
    ASSERT_TRUE(waitUntil([&] { return inhibitor->hold() == SleepInhibitor::Hold::Portal; }));
    ASSERT_EQ(portal.calls.size(), 1u);
    const QList<QVariant> arguments = portal.calls[0].arguments();
    ASSERT_EQ(arguments.size(), 3);
    // The flags are bits: 4 | 8 is 12, so an extra bit such as 1 (logout) would give 13 and fail.
    EXPECT_EQ(arguments[1].toUInt(), 4u | 8u);  // suspend and idle
    // A map inside a message can arrive still packed as a QDBusArgument, which a plain toMap()
    // would read as empty.
    const QVariantMap options = qdbus_cast<QVariantMap>(arguments[2]);
    EXPECT_EQ(options.value(QStringLiteral("reason")).toString(), QStringLiteral("Recording"));
    // Checked before the release, so that a close seen later can only come from it.
    EXPECT_TRUE(portal.closed.empty());

    inhibitor.reset();
    ASSERT_TRUE(waitUntil([&] { return !portal.closed.empty(); }));
    EXPECT_EQ(portal.closed, std::vector<QString>{portal.requestPath(0)});
}

TEST_F(SleepInhibitorTest, ReleasedBeforeThePortalAnswersClosesWhatItGets) {
    PrivateBus session;
    useBuses(session.address(), kNoBus);
    QDBusConnection portalBus = session.connect(QStringLiteral("portal"));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    StandInPortal portal(portalBus);
    // Set before the inhibitor is made, so that its call stays unanswered until answer(0).
    portal.answerLater = true;
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));

    auto inhibitor = std::make_unique<SleepInhibitor>();
    // Waits for the call, not for a hold, since no answer has come that could give one.
    ASSERT_TRUE(waitUntil([&] { return portal.calls.size() == 1; }));
    inhibitor.reset();  // Stop before the answer
    portal.answer(0);
    ASSERT_TRUE(waitUntil([&] { return !portal.closed.empty(); }));
    EXPECT_EQ(portal.closed, std::vector<QString>{portal.requestPath(0)});
}

TEST_F(SleepInhibitorTest, WithoutAPortalLogindBlocksSleepAndIdleUntilReleased) {
    PrivateBus session;
    PrivateBus system;
    // The session bus works but nobody owns the portal's name on it, which leaves logind on the
    // system bus.
    useBuses(session.address(), system.address());
    QDBusConnection logindBus = system.connect(QStringLiteral("logind"));
    ASSERT_TRUE(logindBus.registerService(QStringLiteral("org.freedesktop.login1")));
    StandInLogind logind;
    ASSERT_TRUE(logindBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                         QDBusConnection::ExportAllSlots));

    auto inhibitor = std::make_unique<SleepInhibitor>();
    ASSERT_TRUE(waitUntil([&] { return inhibitor->hold() == SleepInhibitor::Hold::Logind; }));
    ASSERT_EQ(logind.calls.size(), 1u);
    // The four arguments are what is blocked, who asks, why, and the mode.
    EXPECT_EQ(logind.calls[0][0], QStringLiteral("sleep:idle"));
    EXPECT_FALSE(logind.calls[0][1].isEmpty());
    EXPECT_EQ(logind.calls[0][2], QStringLiteral("Recording"));
    EXPECT_EQ(logind.calls[0][3], QStringLiteral("block"));
    EXPECT_FALSE(logind.released(0));

    // A logind lock lasts while its file descriptor is open, so letting go shows as a closed
    // descriptor, not as another call.
    inhibitor.reset();
    EXPECT_TRUE(waitUntil([&] { return logind.released(0); }));
}

TEST_F(SleepInhibitorTest, WithNoBusNothingIsHeldAndNothingWaits) {
    useBuses(kNoBus, kNoBus);
    QElapsedTimer timer;
    timer.start();
    { SleepInhibitor releasedAtOnce; }
    auto inhibitor = std::make_unique<SleepInhibitor>();
    ASSERT_TRUE(waitUntil([&] { return inhibitor->hold() == SleepInhibitor::Hold::Nothing; }));
    inhibitor.reset();
    // Lets events still queued run after both inhibitors are gone.
    QCoreApplication::processEvents();
    // Tighter than the 10000 ms waitUntil allows, so giving up slowly fails here even when the
    // wait succeeds.
    EXPECT_LT(timer.elapsed(), 3000);
}

int main(int argc, char** argv) {
    // A home of the test's own: nothing of the user's is read or written.
    QTemporaryDir home;
    // Set before the application object is built, so Qt sees only these folders. Each is named
    // after its variable, as HOME inside the temporary folder.
    for (const char* name :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        setenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toLocal8Bit(), 1);
        QDir().mkpath(QString::fromLocal8Bit(std::getenv(name)));
    }
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
