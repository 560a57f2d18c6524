// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "RemoteControl.h"
#include "Translations.h"
#include "ZelmoraConfig.h"

namespace {

// The status of whatever was not carried out: a line that does not parse, two commands at once, a
// refused command, or one with no program to act on. Success is 0.
constexpr int kUsageError = 2;

// One row of the table below. Its texts are only marked for translation, so they stay English
// until Translated looks them up at run time.
struct QtOwnOption {
    const char* name;
    const char* valueName;  // nullptr for a flag; as the help shows it, so translated
    const char* description;
};

// The context has to be the one named in the QT_TRANSLATE_NOOP marks; under another one the lookup
// finds nothing and the English text comes back.
QString Translated(const char* text) {
    return QCoreApplication::translate("CommandLine", text);
}

// The options QGuiApplication, QApplication and the display plugins read for themselves.
constexpr QtOwnOption kQtOwnOptions[] = {
    {"platform", QT_TRANSLATE_NOOP("CommandLine", "name"),
     QT_TRANSLATE_NOOP("CommandLine", "The windowing platform: xcb, wayland, offscreen.")},
    {"platformpluginpath", QT_TRANSLATE_NOOP("CommandLine", "path"),
     QT_TRANSLATE_NOOP("CommandLine", "A folder to look for platform plugins in.")},
    {"platformtheme", QT_TRANSLATE_NOOP("CommandLine", "name"),
     QT_TRANSLATE_NOOP("CommandLine", "The desktop's theme plugin.")},
    {"plugin", QT_TRANSLATE_NOOP("CommandLine", "name"),
     QT_TRANSLATE_NOOP("CommandLine", "An extra plugin to load (input devices).")},
    {"qwindowgeometry", QT_TRANSLATE_NOOP("CommandLine", "geometry"),
     QT_TRANSLATE_NOOP("CommandLine", "The main window's place and size.")},
    {"qwindowicon", QT_TRANSLATE_NOOP("CommandLine", "file"),
     QT_TRANSLATE_NOOP("CommandLine", "The main window's icon.")},
    {"qwindowtitle", QT_TRANSLATE_NOOP("CommandLine", "title"),
     QT_TRANSLATE_NOOP("CommandLine", "The main window's title.")},
    {"session", QT_TRANSLATE_NOOP("CommandLine", "id"),
     QT_TRANSLATE_NOOP("CommandLine", "The session the desktop restores the program into.")},
    {"style", QT_TRANSLATE_NOOP("CommandLine", "name"),
     QT_TRANSLATE_NOOP("CommandLine", "The widget style.")},
    {"stylesheet", QT_TRANSLATE_NOOP("CommandLine", "file"),
     QT_TRANSLATE_NOOP("CommandLine", "A style sheet for every widget.")},
    {"display", QT_TRANSLATE_NOOP("CommandLine", "name"),
     QT_TRANSLATE_NOOP("CommandLine", "The X display to use (xcb).")},
    {"name", QT_TRANSLATE_NOOP("CommandLine", "name"),
     QT_TRANSLATE_NOOP("CommandLine", "The application's name for the X resources (xcb).")},
    {"qmljsdebugger", QT_TRANSLATE_NOOP("CommandLine", "settings"),
     QT_TRANSLATE_NOOP("CommandLine", "Settings of Qt's script debugger.")},
    {"reverse", nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "Lays the windows out from right to left.")},
    {"widgetcount", nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "Prints how many widgets were left at the end.")},
    {"nograb", nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "Never grabs the mouse or the keyboard (xcb).")},
    {"dograb", nullptr, QT_TRANSLATE_NOOP("CommandLine", "Grabs even under a debugger (xcb).")},
    {"sync", nullptr,
     QT_TRANSLATE_NOOP("CommandLine", "Talks to the X server synchronously (xcb).")},
};

// Qt's own options are accepted so that they reach the application object; they are listed by
// --help-all only.
void AddQtOwnOptions(QCommandLineParser& parser, bool listed) {
    for (const QtOwnOption& own : kQtOwnOptions) {
        // The value name decides whether the option takes the next word. With "name" given,
        // "-style fusion" consumes "fusion"; as a flag it would leave "fusion" behind as a
        // positional argument, which AnswerCommandLine refuses with status 2.
        QCommandLineOption option(QString::fromLatin1(own.name), Translated(own.description),
                                  own.valueName ? Translated(own.valueName) : QString());
        // Hidden options are still parsed like the others; only the help text leaves them out.
        if (!listed) {
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        }
        parser.addOption(option);
    }
}

// Writes in the locale's encoding and flushes at once, so that what goes to standard output and to
// standard error keeps its order on a shared terminal.
void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The options that act on the running program, with the method each calls.
struct RemoteOption {
    const char* name;
    // SendRemoteCommand puts this into the bus call as it stands, so it must be the exact name of
    // a slot of RemoteControl. "Status" is the exception: it is read as a property.
    const char* method;
    const char* description;
};
constexpr RemoteOption kRemoteOptions[] = {
    {"record", "Record",
     QT_TRANSLATE_NOOP("CommandLine",
                       "Starts recording in the running program, or starts the program and "
                       "records.")},
    {"stop", "Stop", QT_TRANSLATE_NOOP("CommandLine", "Stops the running program's recording.")},
    {"pause", "Pause", QT_TRANSLATE_NOOP("CommandLine", "Pauses the running program's recording.")},
    {"resume", "Resume",
     QT_TRANSLATE_NOOP("CommandLine", "Resumes the running program's paused recording.")},
    {"toggle", "Toggle",
     QT_TRANSLATE_NOOP("CommandLine",
                       "Starts or stops recording, as the Record/Stop button does; starts the "
                       "program if it is not running.")},
    {"status", "Status",
     QT_TRANSLATE_NOOP("CommandLine",
                       "Prints the running program's state, the seconds recorded and the file: "
                       "idle, recording or paused.")},
};

// Sends `method` to the running program and tells what came of it.
std::optional<int> Remote(const QString& program, const QString& method, bool startsProgram) {
    // Blocks until the running program has answered or the call has timed out.
    const RemoteReply reply = SendRemoteCommand(method);
    switch (reply.answer) {
        case RemoteAnswer::Done:
            // Only Status brings a text back; the other commands succeed without printing.
            if (!reply.text.isEmpty()) {
                Print(stdout, reply.text + QLatin1Char('\n'));
            }
            return 0;
        // Also the case of a program that holds the bus name but gave no proper answer, so that no
        // second one is started beside it.
        case RemoteAnswer::Refused:
            Print(stderr, QStringLiteral("%1: %2\n").arg(program, reply.text));
            return kUsageError;
        case RemoteAnswer::NotRunning:
            break;
    }
    // No value means "go on and start". With nothing running, --record ends here and the program
    // opens, while --stop falls through to the message and status 2.
    if (startsProgram) {
        return std::nullopt;
    }
    Print(stderr,
          QCoreApplication::translate("CommandLine", "%1: Zelmora is not running.\n").arg(program));
    return kUsageError;
}

}  // namespace

// Settles first what needs no other program, in this order: parse errors, help, version, stray
// arguments, conflicting commands. Only then does it go to the session bus. So "--help --record"
// prints the help and records nothing.
std::optional<int> AnswerCommandLine(int argc, char** argv, StartOptions* start) {
    // A core application only, gone before the GUI one is made: it opens no display.
    QCoreApplication core(argc, argv);
    // The answer to --version reads this back further down.
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELMORA_VERSION));
    // The bare file name, as messages show it: "/usr/bin/zelmora" gives "zelmora". It needs
    // argv[0] to be there.
    const QString program = QFileInfo(QCoreApplication::arguments().constFirst()).fileName();

    QCommandLineParser parser;
    // The help in the user's language, as the window will be.
    const Translations translations;
    // Texts are translated at the moment they are handed to the parser, so the translators have to
    // be installed before this and before the options are added.
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine",
        "Records sound from a microphone, a line input or the computer's playback and encodes "
        "it to MP3 while it records."));
    // -platform is one option, as Qt reads it, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption offline(
        QStringLiteral("offline"),
        QCoreApplication::translate("CommandLine",
                                    "Shows the window's own information page and contacts no "
                                    "server for it."));
    parser.addOption(offline);
    // Looked up in the raw arguments because the answer is needed before parsing: whether Qt's own
    // options are hidden is settled as they are added.
    const bool helpAll = QCoreApplication::arguments().contains(QStringLiteral("--help-all"));
    for (const RemoteOption& remote : kRemoteOptions) {
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(remote.name), Translated(remote.description)));
    }
    AddQtOwnOptions(parser, helpAll);

    // parse() rather than process(), which would print and end the process by itself. This way the
    // stream, the wording and the exit status stay with this function.
    if (!parser.parse(QCoreApplication::arguments())) {
        Print(stderr, QCoreApplication::translate("CommandLine",
                                                  "%1: %2\nTry '%1 --help' for more information.\n")
                          .arg(program, parser.errorText()));
        return kUsageError;
    }
    if (parser.isSet(help) || helpAll) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("%1 %2\n").arg(QStringLiteral(ZELMORA_PRODUCT),
                                                    QCoreApplication::applicationVersion()));
        return 0;
    }
    // The program takes no file or other bare word, so the first one left over is refused.
    if (!parser.positionalArguments().isEmpty()) {
        Print(stderr, QCoreApplication::translate("CommandLine",
                                                  "%1: unexpected argument '%2'\nTry '%1 --help' "
                                                  "for more information.\n")
                          .arg(program, parser.positionalArguments().constFirst()));
        return kUsageError;
    }
    // The table row of the command given, or null for a plain start.
    const RemoteOption* command = nullptr;
    for (const RemoteOption& remote : kRemoteOptions) {
        if (parser.isSet(QString::fromLatin1(remote.name))) {
            // A second, different command is refused: with "--record --stop" the first row sets
            // `command` and the second finds it set. Repeating one option does no harm, since each
            // row is asked once.
            if (command != nullptr) {
                Print(stderr,
                      QCoreApplication::translate(
                          "CommandLine",
                          "%1: --%2 and --%3 cannot be given together\nTry '%1 --help' "
                          "for more information.\n")
                          .arg(program, QLatin1String(command->name), QLatin1String(remote.name)));
                return kUsageError;
            }
            command = &remote;
        }
    }
    // A plain start asks a running program to show its window.
    const QString method =
        command != nullptr ? QString::fromLatin1(command->method) : QStringLiteral("Raise");
    // The two commands that make sense with nothing running: both then begin a take in the new
    // window, Toggle because there is nothing to stop.
    const bool records = method == QLatin1String("Record") || method == QLatin1String("Toggle");
    // A plain start, --record and --toggle may start the program, so they yield no value when none
    // runs. --stop, --pause, --resume and --status yield status 2 then.
    const std::optional<int> answered = Remote(program, method, command == nullptr || records);
    // Filled only when the program is to start; an answered command line leaves the caller's
    // `start` as it was.
    if (!answered && start != nullptr) {
        start->recordAtOnce = records;
        start->offline = parser.isSet(offline);
    }
    return answered;
}

// For a start that found the name taken only once its window was showing. It needs the application
// object to exist still, for the program's name. A start by --toggle arrives here as
// `recordAtOnce` too and is sent as Record, so it is refused, not turned into a stop, if the other
// program is recording already.
int HandOverStart(bool recordAtOnce) {
    const QString program = QFileInfo(QCoreApplication::arguments().constFirst()).fileName();
    // With `startsProgram` false, Remote returns a status in every case, so value_or only unwraps
    // it. If the other program has gone by now, that is the "not running" message and status 2.
    return Remote(program, recordAtOnce ? QStringLiteral("Record") : QStringLiteral("Raise"), false)
        .value_or(kUsageError);
}
