// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelmoraApp.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>
#include <QSessionManager>
#include <QSettings>
#include <QStringList>
#include <memory>
#include <utility>

#include "AboutDlg.h"
#include "MessageBoxTitle.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "UserHome.h"

CZelmoraApp theApp;

TakePlayer PlayerOf(CZelmoraDlg& window) {
    return {[&window](const QString& path) { window.playFile(path); },
            [&window] { window.preparePlayer(); }};
}

SessionConversion::SessionConversion(CZelmoraDlg& window)
    : options(std::make_unique<COptionsDialog>(&window, settings)) {}

EndSession ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder,
                             SessionConversion* conversion) {
    return ConnectMainWindow(window, recorder, PlayerOf(window), conversion);
}

namespace {

// What the connections share, on the user-interface thread only.
struct Wiring {
    QStringList untold;          // the problems of ended takes, until they are told
    bool sessionEnding = false;  // nobody may be left to answer a box
    bool askingToQuit = false;   // the question whether to stop the recording is open
    bool closeWhenIdle = false;  // the user chose to stop the conversion and quit
};

}  // namespace

EndSession ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder, TakePlayer player,
                             SessionConversion* conversion) {
    using Shown = MainWindowState::Recording;
    const auto show = [&window](Shown recording) {
        MainWindowState state = window.state();
        state.recording = recording;
        window.setState(state);
    };
    auto wiring = std::make_shared<Wiring>();
    const auto tell = [&window, wiring] {
        for (const QString& message : std::exchange(wiring->untold, {})) {
            if (wiring->sessionEnding) {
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
                     [&window, show, tell, wiring, play = player.play](const RecordingEnd& end) {
                         window.showProgress(end.progress);
                         show(Shown::Idle);
                         if (!end.path.isEmpty()) {
                             window.takeKept(end.path);
                         }
                         if (!end.playable.isEmpty()) {
                             play(end.playable);
                         }
                         if (!end.problems.isEmpty()) {
                             wiring->untold.push_back(end.problems.join(QStringLiteral("\n\n")));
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
    if (conversion != nullptr) {
        QObject::connect(&window, &CZelmoraDlg::optionsRequested, &window,
                         [conversion] { OnConvertOptions(*conversion->options); });
        QObject::connect(&window, &CZelmoraDlg::convertRequested, &window,
                         [&window, conversion](const QString& recording) {
                             conversion->converter.convertAndSave(window, recording,
                                                                  conversion->settings);
                         });
        QObject::connect(&window, &CZelmoraDlg::stopConversionRequested, &window,
                         [conversion] { conversion->converter.stop(); });
        QObject::connect(&conversion->converter, &Converter::stateChanged, &window,
                         [&window, wiring](const ConversionState& state) {
                             MainWindowState next = window.state();
                             next.converting = state.running;
                             next.title = state.title;
                             window.setState(next);
                             if (!state.running && wiring->closeWhenIdle) {
                                 wiring->closeWhenIdle = false;
                                 window.reject();
                             }
                         });
    }
    // Esc, the close box and Close on the window menu all end the program. A recording goes on
    // while the question is open (it is captured and written on threads of its own); if the
    // user agrees, the window's end finishes it. A conversion still running is stopped first,
    // if the user agrees, and the window ends once it has gone. The questions keep the main
    // window's translation context: they are its own.
    QObject::connect(&window, &CZelmoraDlg::closeRequested, &window, [&window, conversion, wiring] {
        if (window.state().recording == Shown::Running) {
            if (wiring->askingToQuit) {
                return;
            }
            wiring->askingToQuit = true;
            const auto answer = QMessageBox::question(
                &window, MessageBoxTitle(),
                QCoreApplication::translate("CZelmoraDlg",
                                            "A recording is running. Stop it and quit?"));
            wiring->askingToQuit = false;
            // Should it have ended meanwhile, Yes still quits.
            if (answer == QMessageBox::Yes) {
                window.quit();
            }
            return;
        }
        if (conversion != nullptr && conversion->converter.isRunning()) {
            if (wiring->closeWhenIdle) {
                return;
            }
            const auto answer = QMessageBox::question(
                &window, MessageBoxTitle(),
                QCoreApplication::translate("CZelmoraDlg",
                                            "A conversion is running. Stop it and quit?"));
            if (answer != QMessageBox::Yes) {
                return;
            }
            // It may have ended while the question was open.
            if (conversion->converter.isRunning()) {
                wiring->closeWhenIdle = true;
                conversion->converter.stop(Converter::Report::Silently);
                return;
            }
        }
        window.quit();
    });
    return [&window, conversion, wiring] {
        wiring->sessionEnding = true;
        if (conversion != nullptr) {
            conversion->converter.stop(Converter::Report::Silently);
        }
        window.done(QDialog::Rejected);
    };
}

int RunSession(Session& session) {
    const EndSession end = ConnectMainWindow(session.window, session.recorder, &session.conversion);
    // The window ends first, which finishes a recording; then every event loop of this thread
    // ends, so that a message box or the About box open over the window does not hold the
    // program until someone answers it.
    const auto endSession = [end] {
        end();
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

QString InfoPageAddress(const StartOptions& start) {
    if (start.offline || QSettings().value(QStringLiteral("offline"), false).toBool()) {
        return {};
    }
    return QStringLiteral(ZELMORA_INFO_URL);
}

void SetDesktopScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

int CZelmoraApp::InitInstance(int& argc, char** argv) {
    // Before anything reads the home folder: a session started without HOME records to the
    // user's folders all the same.
    TakeHomeFromPasswordDatabase();
    StartOptions start;
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv, &start)) {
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

    Session session(InfoPageAddress(start));
    return RunSession(session);
}
