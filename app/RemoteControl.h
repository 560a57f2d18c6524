// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

// Where the running program answers on the session bus.
inline constexpr char kRemoteService[] = "com.halvek.Zelmora";
inline constexpr char kRemotePath[] = "/com/halvek/Zelmora";
inline constexpr char kRemoteInterface[] = "com.halvek.Zelmora";
// The error a refused command is answered with; its message is the reason, for the user.
inline constexpr char kRemoteRefused[] = "com.halvek.Zelmora.Error.Refused";

// What the commands from outside do: each acts at once on the user-interface thread and returns
// nothing, or the reason it was refused. The application gives them the window's own intents.
struct RemoteCommands {
    using Command = std::function<QString()>;
    Command record;
    Command stop;
    Command pause;
    Command resume;
    Command toggle;
    std::function<void()> raise;
    // "state" (idle, recording, paused, stopping), "elapsed" (seconds of recorded sound),
    // "path" (the take's file; empty while idle), "stopAfter" (what ends the take on its own).
    std::function<QVariantMap()> status;
};

// The object on the bus: its calls are answered on the user-interface thread as they come,
// in whatever event loop runs there, a modal dialog's included.
class RemoteControl : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.halvek.Zelmora")
    Q_PROPERTY(QVariantMap Status READ Status)

public:
    explicit RemoteControl(RemoteCommands commands, QObject* parent = nullptr);
    ~RemoteControl() override;

    // Serves the object on `bus` and claims the name; false when another program holds the name
    // (a running Zelmora) or the bus cannot be reached.
    bool serve(QDBusConnection bus);

    QVariantMap Status() const;

public slots:
    void Record();
    void Stop();
    void Pause();
    void Resume();
    void Toggle();
    // Shows the running window in front: a second start of the program asks for it.
    void Raise();

private:
    void run(const RemoteCommands::Command& command);

    RemoteCommands m_commands;
    std::optional<QDBusConnection> m_bus;
};

// The calling side, for the command line: sends `method` (Record, Stop, Pause, Resume, Toggle,
// Raise, or Status, whose answer is printed) to the running program.
enum class RemoteAnswer { Done, Refused, NotRunning };
struct RemoteReply {
    RemoteAnswer answer = RemoteAnswer::NotRunning;
    QString text;  // the reason of a refusal; Status: the status, one line
};
RemoteReply SendRemoteCommand(const QString& method);
// The status as one line: "STATE<TAB>SECONDS<TAB>PATH", and "<TAB>STOP-AFTER" when armed.
QString StatusLine(const QVariantMap& status);
