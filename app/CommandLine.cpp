// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "ZelmoraConfig.h"

namespace {

constexpr int kUsageError = 2;

struct QtOwnOption {
    const char* name;
    const char* valueName;  // nullptr for a flag
    const char* description;
};

// The options QGuiApplication, QApplication and the display plugins read for themselves.
constexpr QtOwnOption kQtOwnOptions[] = {
    {"platform", "name", "The windowing platform: xcb, wayland, offscreen."},
    {"platformpluginpath", "path", "A folder to look for platform plugins in."},
    {"platformtheme", "name", "The desktop's theme plugin."},
    {"plugin", "name", "An extra plugin to load (input devices)."},
    {"qwindowgeometry", "geometry", "The main window's place and size."},
    {"qwindowicon", "file", "The main window's icon."},
    {"qwindowtitle", "title", "The main window's title."},
    {"session", "id", "The session the desktop restores the program into."},
    {"style", "name", "The widget style."},
    {"stylesheet", "file", "A style sheet for every widget."},
    {"display", "name", "The X display to use (xcb)."},
    {"name", "name", "The application's name for the X resources (xcb)."},
    {"qmljsdebugger", "settings", "Settings of Qt's script debugger."},
    {"reverse", nullptr, "Lays the windows out from right to left."},
    {"widgetcount", nullptr, "Prints how many widgets were left at the end."},
    {"nograb", nullptr, "Never grabs the mouse or the keyboard (xcb)."},
    {"dograb", nullptr, "Grabs even under a debugger (xcb)."},
    {"sync", nullptr, "Talks to the X server synchronously (xcb)."},
};

// Qt's own options are accepted so that they reach the application object; they are listed by
// --help-all only.
void AddQtOwnOptions(QCommandLineParser& parser, bool listed) {
    for (const QtOwnOption& own : kQtOwnOptions) {
        QCommandLineOption option(QString::fromLatin1(own.name),
                                  QString::fromLatin1(own.description),
                                  own.valueName ? QString::fromLatin1(own.valueName) : QString());
        if (!listed) {
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        }
        parser.addOption(option);
    }
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
    // A core application only, gone before the GUI one is made: it opens no display.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELMORA_VERSION));
    const QString program = QFileInfo(QCoreApplication::arguments().constFirst()).fileName();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Records sound from a microphone, a line input or the computer's playback and encodes "
        "it to MP3 while it records."));
    // -platform is one option, as Qt reads it, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const bool helpAll = QCoreApplication::arguments().contains(QStringLiteral("--help-all"));
    AddQtOwnOptions(parser, helpAll);

    if (!parser.parse(QCoreApplication::arguments())) {
        Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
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
    if (!parser.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("%1: unexpected argument '%2'\nTry '%1 --help' for more "
                                     "information.\n")
                          .arg(program, parser.positionalArguments().constFirst()));
        return kUsageError;
    }
    return std::nullopt;
}
