// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelmoraApp.h"

#include <QApplication>
#include <QIcon>
#include <QMetaObject>
#include <QSessionManager>
#include <QStringList>
#include <memory>
#include <utility>

#include "AboutDlg.h"
#include "CommandLine.h"
#include "TerminationSignals.h"
#include "Translations.h"

CZelmoraApp theApp;

TakePlayer PlayerOf(CZelmoraDlg& window) {
    return {[&window](const QString& path) { window.playFile(path); },
            [&window] { window.preparePlayer(); }};
}

void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder) {
    ConnectMainWindow(window, recorder, PlayerOf(window));
}

void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder, TakePlayer player) {
    using Shown = MainWindowState::Recording;
    const auto show = [&window](Shown recording) {
        MainWindowState state = window.state();
        state.recording = recording;
        window.setState(state);
    };
    // The problems of ended takes, until they are told.
    auto untold = std::make_shared<QStringList>();
    const auto tell = [&window, untold] {
        for (const QString& message : std::exchange(*untold, {})) {
            // Nobody may be left to answer a box while the session ends.
            if (window.sessionEnding()) {
                qWarning("%s", qPrintable(message));
            } else {
                window.ShowInformation(message);
            }
        }
    };
    QObject::connect(&window, &CZelmoraDlg::recordRequested, &window,
                     [&recorder, play = player.play](const RecordingJob& job) {
                         if (!recorder.isRecording()) {
                             play(QString());
                         }
                         recorder.start(job);
                     });
    QObject::connect(&recorder, &Recorder::started, &window, [show] { show(Shown::Running); });
    QObject::connect(&recorder, &Recorder::stopping, &window, [show] { show(Shown::Finishing); });
    QObject::connect(&recorder, &Recorder::soundArrived, &window, player.prepare);
    QObject::connect(
        &recorder, &Recorder::progressed, &window,
        [&window](const RecordingProgress& progress) { window.showProgress(progress); });
    QObject::connect(&recorder, &Recorder::ended, &window,
                     [&window, show, tell, untold, play = player.play](const RecordingEnd& end) {
                         window.showProgress(end.progress);
                         show(Shown::Idle);
                         if (!end.path.isEmpty()) {
                             window.takeKept(end.path);
                         }
                         if (!end.playable.isEmpty()) {
                             play(end.playable);
                         }
                         if (!end.problems.isEmpty()) {
                             untold->push_back(end.problems.join(QStringLiteral("\n\n")));
                             QMetaObject::invokeMethod(&window, tell, Qt::QueuedConnection);
                         }
                     });
    QObject::connect(&window, &CZelmoraDlg::stopRequested, &window,
                     [&recorder] { recorder.stop(); });
    QObject::connect(
        &window, &CZelmoraDlg::inputChosen, &window,
        [&recorder](const QString& source) { recorder.keepReady(source.toStdString()); });
    // The window does not wait for its loop to tell what the take's end found.
    QObject::connect(&window, &CZelmoraDlg::closing, &window, [&recorder, tell] {
        recorder.finish();
        tell();
    });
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
