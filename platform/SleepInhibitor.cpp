// SPDX-License-Identifier: GPL-3.0-or-later
#include "SleepInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include "AnswerTimeout.h"

namespace {
// A bus that does not answer gives up the request.
constexpr int kAnswerTimeoutMs = static_cast<int>(kAnswerTimeout.count());
// Flags of the portal's Inhibit call, sent together as 4 | 8 = 12. They are uint because the call
// takes an unsigned 32-bit value, and Qt picks the D-Bus type from the C++ type.
constexpr uint kSuspend = 4;
constexpr uint kIdle = 8;
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
}  // namespace

// One request, from the asking to the release. It deletes itself once released and answered.
class SleepInhibitor::Request final : public QObject {
public:
    // Asks the desktop portal first and logind only if that fails. With neither bus connected it
    // settles on Nothing before the constructor returns.
    explicit Request(const QString& reason) : m_reason(reason) {
        // The application ends what is still waiting for an answer when it ends itself.
        QCoreApplication* application = QCoreApplication::instance();
        // Qt allows a parent only from the same thread; a request made on another thread stays
        // without one.
        if (application != nullptr && application->thread() == QThread::currentThread()) {
            setParent(application);
        }
        askPortal();
    }

    ~Request() override { letGo(); }

    Hold hold() const { return m_hold; }

    // Called by the owner, and again by settle() if the answer was still out. While asking it only
    // sets the flag: deleting the request now would leave nobody to give back a hold granted
    // later.
    void release() {
        m_released = true;
        if (m_hold != Hold::Asking) {
            letGo();
            // Not a plain delete, since this can run inside the callback of a watcher that is a
            // child of this object.
            deleteLater();
        }
    }

private:
    void askPortal() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            askLogind();
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
        call << QString() << (kSuspend | kIdle)
             << QVariantMap{{QStringLiteral("reason"), m_reason}};
        await(bus.asyncCall(call, kAnswerTimeoutMs), [this](QDBusPendingCallWatcher& answer) {
            const QDBusPendingReply<QDBusObjectPath> reply = answer;
            if (reply.isError()) {
                // Already released: asking logind would take a lock only to drop it, so the
                // request ends here.
                if (m_released) {
                    settle(Hold::Nothing);
                } else {
                    askLogind();  // no portal, or one that refuses
                }
                return;
            }
            // Stored before settle(), which may release at once and needs the path to close the
            // portal's request.
            m_portalRequest = reply.value().path();
            settle(Hold::Portal);
        });
    }

    void askLogind() {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            settle(Hold::Nothing);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        const QString who = QCoreApplication::applicationName();
        call << QStringLiteral("sleep:idle") << (who.isEmpty() ? QStringLiteral("Zelmora") : who)
             << m_reason << QStringLiteral("block");
        await(bus.asyncCall(call, kAnswerTimeoutMs), [this](QDBusPendingCallWatcher& answer) {
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
            // A reply without a usable descriptor holds nothing, so it counts as a refusal.
            if (reply.isError() || !reply.value().isValid()) {
                settle(Hold::Nothing);
                return;
            }
            m_logindLock = reply.value();  // held while this descriptor is open
            settle(Hold::Logind);
        });
    }

    template <typename Answered>
    void await(const QDBusPendingCall& call, Answered answered) {
        // A child of the request, so it goes with it, and answered, which captures the request,
        // cannot run afterwards.
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [answered](QDBusPendingCallWatcher* answer) {
                             // Takes effect only back in the event loop, so the answer can still
                             // be read on the next line.
                             answer->deleteLater();
                             answered(*answer);
                         });
    }

    void settle(Hold hold) {
        // Set before the check, as release() lets go only once the hold is no longer Asking.
        m_hold = hold;
        if (m_released) {
            release();  // released while the answer was on its way
        }
    }

    // Gives back whatever is held; nothing waits for the answer.
    void letGo() {
        // Clearing the path makes a second call harmless: release() gives the hold back, and the
        // destructor comes through here again.
        if (!m_portalRequest.isEmpty()) {
            QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
                kPortalService, m_portalRequest, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Close")));
            m_portalRequest.clear();
        }
        m_logindLock = QDBusUnixFileDescriptor();
    }

    QString m_reason;
    Hold m_hold = Hold::Asking;
    bool m_released = false;
    QString m_portalRequest;
    QDBusUnixFileDescriptor m_logindLock;
};

SleepInhibitor::SleepInhibitor(const std::string& reason)
    : m_request(new Request(QString::fromStdString(reason))) {}

SleepInhibitor::~SleepInhibitor() {
    // Does not delete the request, which may have to outlive this object until its answer arrives.
    m_request->release();
}

SleepInhibitor::Hold SleepInhibitor::hold() const {
    // Stays Asking until the event loop has handled the answer, so a caller that looks right after
    // construction may not see the outcome yet.
    return m_request->hold();
}
