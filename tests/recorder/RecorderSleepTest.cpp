// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop is kept awake from Record to every end of a recording, through a stand-in
// desktop portal on a session bus of the test's own. Qt reaches the session bus once per
// process, so each case runs in a process of its own (one ctest entry per case).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

#include "DesktopBusStandIns.h"
#include "RecorderFixture.h"

namespace {

enum class End { Stop, DeviceFails, DeviceWontOpen, WindowEnds, RecorderGoes };

int g_casesRun = 0;

class RecorderSleep : public RecorderFixture, public ::testing::WithParamInterface<End> {
protected:
    void SetUp() override {
        ASSERT_EQ(++g_casesRun, 1) << "one case per process: Qt reaches the bus only once";
        // Qt reads this address when it first connects to the session bus, so it is set before the
        // base fixture's set-up runs.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                             &portal, QDBusConnection::ExportAllSlots));
        RecorderFixture::SetUp();
    }

    // Whatever this process sent the portal before has arrived once this returns.
    bool everythingSentHasArrived() {
        // The count is taken before sending, so only a new mark ends the wait. D-Bus keeps the
        // order of messages from one connection to one receiver, so earlier calls are in by then.
        const int marks = portal.marks;
        QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Mark")));
        return RunEventsUntil([&] { return portal.marks > marks; });
    }

    // The order of these members matters: each is built from the one before and destroyed ahead of
    // it.
    PrivateBus bus;
    QDBusConnection portalBus = bus.connect(QStringLiteral("portal"));
    StandInPortal portal{portalBus};
};

TEST_P(RecorderSleep, HeldFromRecordToTheEnd) {
    // Nothing is asked of the desktop before Record.
    ASSERT_TRUE(everythingSentHasArrived());
    EXPECT_TRUE(portal.calls.empty());

    // The request is expected here too, although the device never opens.
    if (GetParam() == End::DeviceWontOpen) {
        capture.failOpeningWith("Device or resource busy");
        recorder->start(job());
    } else {
        ASSERT_TRUE(record());
    }
    ASSERT_TRUE(RunEventsUntil([&] { return portal.calls.size() == 1; }));
    const QList<QVariant> arguments = portal.calls[0].arguments();
    ASSERT_EQ(arguments.size(), 3);
    // Equality, not a bit test: the flags must be exactly 12, so an extra one fails as well.
    EXPECT_EQ(arguments[1].toUInt(), 4u | 8u);  // suspend and idle
    EXPECT_EQ(qdbus_cast<QVariantMap>(arguments[2]).value(QStringLiteral("reason")).toString(),
              QStringLiteral("Recording"));
    if (GetParam() != End::DeviceWontOpen) {
        capture.advance(kRate / 2);
        ASSERT_TRUE(everythingSentHasArrived());
        EXPECT_TRUE(portal.closed.empty()) << "released while recording";
    }

    switch (GetParam()) {
        case End::Stop:
            stop();
            break;
        case End::DeviceFails:
            capture.fail("Entity killed");
            break;
        case End::DeviceWontOpen:
            break;
        case End::WindowEnds:
            recorder->finish();
            break;
        case End::RecorderGoes:
            // Destroying the recorder is the end under test; the new one gives the idle check
            // below an object to ask.
            recorder.reset();
            recorder = std::make_unique<Recorder>(capture);
            window.follow(*recorder);
            break;
    }
    ASSERT_TRUE(RunEventsUntil([&] { return !recorder->isRecording(); }));
    // The close travels over the bus and may arrive after the recorder is already idle, so it has
    // its own wait.
    ASSERT_TRUE(RunEventsUntil([&] { return !portal.closed.empty(); }));
    // Comparing the whole list also catches a second close or one for another request.
    EXPECT_EQ(portal.closed, std::vector<QString>{portal.requestPath(0)});
    EXPECT_EQ(portal.calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ends, RecorderSleep,
                         ::testing::Values(End::Stop, End::DeviceFails, End::DeviceWontOpen,
                                           End::WindowEnds, End::RecorderGoes),
                         [](const ::testing::TestParamInfo<End>& info) {
                             // The name completes the test's own, as in
                             // Ends/RecorderSleep.HeldFromRecordToTheEnd/Stop, so each must be
                             // unique.
                             switch (info.param) {
                                 case End::Stop:
                                     return "Stop";
                                 case End::DeviceFails:
                                     return "DeviceFails";
                                 case End::DeviceWontOpen:
                                     return "DeviceWontOpen";
                                 case End::WindowEnds:
                                     return "WindowEnds";
                                 case End::RecorderGoes:
                                     return "RecorderGoes";
                             }
                             return "";
                         });

}  // namespace
