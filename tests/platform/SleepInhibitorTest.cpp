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

#include "ChildProcess.h"
#include "SleepInhibitor.h"

namespace {

// Runs the event loop until done() holds; false after the timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A dbus-daemon of the test's own, until destroyed.
class PrivateBus {
public:
    PrivateBus()
        : m_daemon({"/usr/bin/dbus-daemon", "--nofork", "--print-address=1",
                    "--config-file=" ZELMORA_PRIVATE_BUS_CONFIG}),
          m_address(m_daemon.readLine()) {}
    const std::string& address() const { return m_address; }
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(QString::fromStdString(m_address), name);
    }

private:
    ChildProcess m_daemon;
    std::string m_address;
};

// A request handle the stand-in portal hands out; Close ends the inhibition.
class StandInRequest final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    StandInRequest(QObject* portal, std::vector<QString>& closed, QString path)
        : QObject(portal), m_closed(closed), m_path(std::move(path)) {}

public slots:
    void Close() { m_closed.push_back(m_path); }

private:
    std::vector<QString>& m_closed;
    QString m_path;
};

// The desktop portal's Inhibit, with the request objects it hands out.
class StandInPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    explicit StandInPortal(QDBusConnection bus) : m_bus(bus) {}

    bool answerLater = false;
    std::vector<QDBusMessage> calls;
    std::vector<QString> closed;

    QString requestPath(size_t index) const {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/zelmora/%1").arg(index);
    }
    // Answers a call held back by answerLater, with its request handle.
    void answer(size_t index) {
        m_bus.send(
            calls.at(index).createReply(QVariant::fromValue(QDBusObjectPath(requestPath(index)))));
    }

public slots:
    QDBusObjectPath Inhibit(const QString&, uint, const QVariantMap&, const QDBusMessage& message) {
        const size_t index = calls.size();
        calls.push_back(message);
        auto* request = new StandInRequest(this, closed, requestPath(index));
        m_bus.registerObject(requestPath(index), request, QDBusConnection::ExportAllSlots);
        if (answerLater) {
            message.setDelayedReply(true);
        }
        return QDBusObjectPath(requestPath(index));
    }

private:
    QDBusConnection m_bus;
};

// logind's Manager.Inhibit: hands out the write end of a pipe and watches the read end, which
// reads as closed once every copy of the write end is.
class StandInLogind final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~StandInLogind() override {
        for (int end : m_readEnds) {
            close(end);
        }
    }

    std::vector<std::array<QString, 4>> calls;

    // Whether the lock handed out as `index` has been let go.
    bool released(size_t index) const {
        pollfd watch{m_readEnds.at(index), POLLIN, 0};
        return poll(&watch, 1, 0) == 1 && (watch.revents & POLLHUP) != 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls.push_back({what, who, why, mode});
        std::array<int, 2> ends{};
        if (pipe(ends.data()) != 0) {
            return {};
        }
        m_readEnds.push_back(ends[0]);
        QDBusUnixFileDescriptor lock(ends[1]);  // a copy of its own
        close(ends[1]);
        return lock;
    }

private:
    std::vector<int> m_readEnds;
};

int g_casesRun = 0;

class SleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(++g_casesRun, 1) << "one case per process: Qt reaches the buses only once";
    }
    static void useBuses(const std::string& session, const std::string& system) {
        setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", system.c_str(), 1);
    }
};

constexpr const char* kNoBus = "unix:path=/nonexistent/zelmora-bus";

}  // namespace

TEST_F(SleepInhibitorTest, PortalHoldsSuspendAndIdleUntilReleased) {
    PrivateBus session;
    useBuses(session.address(), kNoBus);
    QDBusConnection portalBus = session.connect(QStringLiteral("portal"));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    StandInPortal portal(portalBus);
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));

    auto inhibitor = std::make_unique<SleepInhibitor>();
    ASSERT_TRUE(waitUntil([&] { return inhibitor->hold() == SleepInhibitor::Hold::Portal; }));
    ASSERT_EQ(portal.calls.size(), 1u);
    const QList<QVariant> arguments = portal.calls[0].arguments();
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[1].toUInt(), 4u | 8u);  // suspend and idle
    const QVariantMap options = qdbus_cast<QVariantMap>(arguments[2]);
    EXPECT_EQ(options.value(QStringLiteral("reason")).toString(), QStringLiteral("Recording"));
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
    portal.answerLater = true;
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));

    auto inhibitor = std::make_unique<SleepInhibitor>();
    ASSERT_TRUE(waitUntil([&] { return portal.calls.size() == 1; }));
    inhibitor.reset();  // Stop before the answer
    portal.answer(0);
    ASSERT_TRUE(waitUntil([&] { return !portal.closed.empty(); }));
    EXPECT_EQ(portal.closed, std::vector<QString>{portal.requestPath(0)});
}

TEST_F(SleepInhibitorTest, WithoutAPortalLogindBlocksSleepAndIdleUntilReleased) {
    PrivateBus session;
    PrivateBus system;
    useBuses(session.address(), system.address());
    QDBusConnection logindBus = system.connect(QStringLiteral("logind"));
    ASSERT_TRUE(logindBus.registerService(QStringLiteral("org.freedesktop.login1")));
    StandInLogind logind;
    ASSERT_TRUE(logindBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                         QDBusConnection::ExportAllSlots));

    auto inhibitor = std::make_unique<SleepInhibitor>();
    ASSERT_TRUE(waitUntil([&] { return inhibitor->hold() == SleepInhibitor::Hold::Logind; }));
    ASSERT_EQ(logind.calls.size(), 1u);
    EXPECT_EQ(logind.calls[0][0], QStringLiteral("sleep:idle"));
    EXPECT_FALSE(logind.calls[0][1].isEmpty());
    EXPECT_EQ(logind.calls[0][2], QStringLiteral("Recording"));
    EXPECT_EQ(logind.calls[0][3], QStringLiteral("block"));
    EXPECT_FALSE(logind.released(0));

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
    QCoreApplication::processEvents();
    EXPECT_LT(timer.elapsed(), 3000);
}

int main(int argc, char** argv) {
    // A home of the test's own: nothing of the user's is read or written.
    QTemporaryDir home;
    for (const char* name :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        setenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toLocal8Bit(), 1);
        QDir().mkpath(QString::fromLocal8Bit(std::getenv(name)));
    }
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "SleepInhibitorTest.moc"
