// SPDX-License-Identifier: GPL-3.0-or-later
#include "RemoteControl.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

// A command that gets no answer in this time finds no program able to answer.
constexpr int kCallTimeoutMs = 10000;

}  // namespace

// Nothing is on the bus until serve() succeeds. Commands may be left empty; each is tested when it
// is called.
RemoteControl::RemoteControl(RemoteCommands commands, QObject* parent)
    : QObject(parent), m_commands(std::move(commands)) {}

RemoteControl::~RemoteControl() {
    // Set only once both the object and the name are registered, so after a failed serve() there
    // is nothing to take back.
    if (m_bus) {
        m_bus->unregisterObject(QString::fromLatin1(kRemotePath));
        m_bus->unregisterService(QString::fromLatin1(kRemoteService));
    }
}

bool RemoteControl::serve(QDBusConnection bus) {
    if (!bus.isConnected()) {
        return false;
    }
    // The object first, so that whoever sees the name finds it.
    if (!bus.registerObject(
            QString::fromLatin1(kRemotePath), this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        return false;
    }
    // The name doubles as the lock that keeps one program per session: the bus gives it to one
    // owner, and registering fails here while another has it.
    if (!bus.registerService(QString::fromLatin1(kRemoteService))) {
        // Leaves the connection as it was found, without an object that no name leads to.
        bus.unregisterObject(QString::fromLatin1(kRemotePath));
        return false;
    }
    m_bus = bus;
    return true;
}

void RemoteControl::run(const RemoteCommands::Command& command) {
    // A command that was not supplied counts as done, not as refused.
    const QString refused = command ? command() : QString();
    // A direct call, such as RunSession's own Record(), has no bus message to reply to, so its
    // reason is dropped. For a call from the bus the error takes the place of the empty reply that
    // Qt sends when a slot returns, which the caller would read as Done.
    if (!refused.isEmpty() && calledFromDBus()) {
        sendErrorReply(QString::fromLatin1(kRemoteRefused), refused);
    }
}

// The slots are exported under their C++ names, so these names are the bus methods that the
// command line's table calls.
void RemoteControl::Record() {
    run(m_commands.record);
}

void RemoteControl::Stop() {
    run(m_commands.stop);
}

void RemoteControl::Pause() {
    run(m_commands.pause);
}

void RemoteControl::Resume() {
    run(m_commands.resume);
}

void RemoteControl::Toggle() {
    run(m_commands.toggle);
}

// Has no reason to give back, so it does not go through run().
void RemoteControl::Raise() {
    if (m_commands.raise) {
        m_commands.raise();
    }
}

QVariantMap RemoteControl::Status() const {
    return m_commands.status ? m_commands.status() : QVariantMap{};
}

// Seconds are cut, not rounded: "recording", 83.9 and "/tmp/a.mp3" give
// "recording<TAB>83<TAB>/tmp/a.mp3". The path goes in last, so that a "%2" inside it is not taken
// for a placeholder. Missing keys leave empty fields and 0, with the tabs in place.
QString StatusLine(const QVariantMap& status) {
    QString line = QStringLiteral("%1\t%2\t%3")
                       .arg(status.value(QStringLiteral("state")).toString())
                       .arg(qint64(status.value(QStringLiteral("elapsed")).toDouble()))
                       .arg(status.value(QStringLiteral("path")).toString());
    const QString armed = status.value(QStringLiteral("stopAfter")).toString();
    if (!armed.isEmpty()) {
        line += QLatin1Char('\t') + armed;
    }
    return line;
}

RemoteReply SendRemoteCommand(const QString& method) {
    // A connection of its own, gone when the reply is in: the caller may be a program that
    // goes on to start the window.
    const QString name = QStringLiteral("zelmora-command");
    // Starts as NotRunning, which stands if there is no bus or nobody owns the name.
    RemoteReply reply;
    {
        // In a block of its own, so that this handle is gone before the connection is closed by
        // name below.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        if (bus.isConnected() &&
            bus.interface()->isServiceRegistered(QString::fromLatin1(kRemoteService))) {
            // Status is a property, so it is fetched with the standard Properties.Get, which takes
            // the interface and the property's name.
            const bool status = method == QLatin1String("Status");
            QDBusMessage call =
                status
                    ? QDBusMessage::createMethodCall(
                          QString::fromLatin1(kRemoteService), QString::fromLatin1(kRemotePath),
                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
                    : QDBusMessage::createMethodCall(QString::fromLatin1(kRemoteService),
                                                     QString::fromLatin1(kRemotePath),
                                                     QString::fromLatin1(kRemoteInterface), method);
            if (status) {
                call << QString::fromLatin1(kRemoteInterface) << QStringLiteral("Status");
            }
            const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeoutMs);
            if (answer.type() == QDBusMessage::ReplyMessage) {
                reply.answer = RemoteAnswer::Done;
                if (status && !answer.arguments().isEmpty()) {
                    // Get wraps the value in a variant, and the map inside is still in its bus
                    // form; qdbus_cast unpacks it.
                    const QVariant value =
                        answer.arguments().constFirst().value<QDBusVariant>().variant();
                    reply.text = StatusLine(qdbus_cast<QVariantMap>(value));
                }
            } else if (answer.errorName() == QLatin1String(kRemoteRefused)) {
                reply.answer = RemoteAnswer::Refused;
                reply.text = answer.errorMessage();
            } else {
                // The program went away meanwhile, or does not answer.
                reply.answer = RemoteAnswer::Refused;
                // Not NotRunning, which would let a plain start open a second window.
                reply.text = answer.errorMessage();
            }
        }
    }
    // Qt keeps a named connection until told otherwise. HandOverStart may come here again in the
    // same process and must get a fresh one.
    QDBusConnection::disconnectFromBus(name);
    return reply;
}

#include "moc_RemoteControl.cpp"
