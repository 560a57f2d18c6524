// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stand-ins for the desktop's D-Bus services, on a bus of the test's own: the desktop portal's
// Inhibit and logind's Manager.Inhibit, which record what they are asked.
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <array>
#include <string>
#include <vector>

#include "ChildProcess.h"

// A dbus-daemon of the test's own, until destroyed.
class PrivateBus {
public:
    PrivateBus();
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
    int marks = 0;

    QString requestPath(size_t index) const {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/zelmora/%1").arg(index);
    }
    // Answers a call held back by answerLater, with its request handle.
    void answer(size_t index) {
        m_bus.send(
            calls.at(index).createReply(QVariant::fromValue(QDBusObjectPath(requestPath(index)))));
    }

public slots:
    // Not the portal's: a caller's mark, which arrives after everything it sent before.
    void Mark() { ++marks; }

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
