// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelmoraApp.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include "AboutDlg.h"
#include "CommandLine.h"
#include "TerminationSignals.h"
#include "Translations.h"

CZelmoraApp theApp;

void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder) {
    QObject::connect(&window, &CZelmoraDlg::recordRequested, &window,
                     [&recorder](const RecordingJob& job) { recorder.start(job); });
    QObject::connect(&window, &CZelmoraDlg::stopRequested, &window,
                     [&recorder] { recorder.stop(); });
    QObject::connect(
        &window, &CZelmoraDlg::inputChosen, &window,
        [&recorder](const QString& source) { recorder.keepReady(source.toStdString()); });
    QObject::connect(&window, &CZelmoraDlg::closing, &window, [&recorder] { recorder.finish(); });
    QObject::connect(&window, &CZelmoraDlg::aboutRequested, &window, [&window] {
        CAboutDlg about(&window);
        about.DoModal();
    });
}

int RunSession(Session& session) {
    ConnectMainWindow(session.window, session.recorder);
    // The window ends first, which finishes a recording; then every event loop of this thread
    // ends, so that a message box or the About box open over the window does not hold the
    // program until someone answers it.
    const auto endSession = [&session] {
        session.window.endSession();
        QCoreApplication::exit(0);
    };
    // Installed before the window shows; until then a signal ends the process, with nothing
    // recorded to lose. Should the end wait on a sound server that stopped answering (inside
    // the media library, say), the process still ends within the bound, once no take's file is
    // open.
    const TerminationSignals termination([endSession](int) { endSession(); },
                                         [&session] { return !session.recorder.fileOpen(); });
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &session.window,
                     [endSession](QSessionManager&) { endSession(); });
#endif
    session.window.DoModal();
    return 0;
}

void SetDesktopScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

int CZelmoraApp::InitInstance(int& argc, char** argv) {
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv)) {
        return *answered;
    }
    SetDesktopScaling();
    // The widget machinery, and the application's name, version and maker, which message boxes
    // and the desktop show.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral(ZELMORA_PRODUCT));
    QApplication::setApplicationVersion(QStringLiteral(ZELMORA_VERSION));
    QApplication::setOrganizationName(QStringLiteral(ZELMORA_COMPANY));
    // Ties the windows to the desktop entry (its icon and name in the taskbar, on Wayland too).
    QApplication::setDesktopFileName(QStringLiteral("com.halvek.Zelmora"));
    const Translations translations;

    Session session;
    return RunSession(session);
}
