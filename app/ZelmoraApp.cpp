// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelmoraApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSessionManager>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <utility>

#include "AboutDlg.h"
#include "CommandLine.h"
#include "ElapsedTime.h"
#include "MessageBoxTitle.h"
#include "RecordingStatus.h"
#include "StopAfterDialog.h"
#include "TakeStateFile.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "UserHome.h"

CZelmoraApp theApp;

TakePlayer PlayerOf(CZelmoraDlg& window) {
    return {[&window](const QString& path) { window.playFile(path); },
            [&window] { window.preparePlayer(); }};
}

SessionConversion::SessionConversion(CZelmoraDlg& window)
    : settings(LoadConversionSettings()),
      options(std::make_unique<COptionsDialog>(&window, settings)) {
    // What OK confirmed is what the next start begins with.
    QObject::connect(options.get(), &QDialog::accepted, options.get(),
                     [this] { StoreConversionSettings(settings); });
}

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
    // The question whether to stop the conversion, while it is open, and whether the
    // conversion's end closed it, unanswered.
    QPointer<QMessageBox> conversionQuestion;
    bool conversionQuestionOutlived = false;
};

// Which limit ended a take, as the window tells it.
QString StoppedByMessage(const RecordingEnd& end, const StopLimits& limits) {
    switch (end.stoppedBy) {
        case StopCause::Duration:
            return QCoreApplication::translate(
                       "CZelmoraDlg",
                       "The recording was stopped after %1 of sound, as set in Stop After.")
                .arg(FormatElapsed(end.progress.seconds()));
        case StopCause::Size:
            return QCoreApplication::translate(
                       "CZelmoraDlg",
                       "The recording was stopped at %1, the size set in Stop After.")
                .arg(FormatSize(end.progress.bytesWritten));
        case StopCause::Silence:
            return QCoreApplication::translate(
                       "CZelmoraDlg",
                       "The recording was stopped after %1 min of silence, as set in Stop After.")
                .arg(limits.silentFrames.value_or(0) / (60 * CaptureFormat::kRate));
        case StopCause::None:
            break;
    }
    return {};
}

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
    const auto showStopNote = [&window, &recorder] {
        window.showStopNote(DescribeStopLimits(recorder.stopLimits(), recorder.framesUntilStop()));
    };
    QObject::connect(&recorder, &Recorder::started, &window, [show, showStopNote] {
        show(Shown::Running);
        showStopNote();
    });
    // While paused the time paused runs on the window, a few times a second; nothing else
    // comes meanwhile.
    auto* pausedTicker = new QTimer(&window);
    pausedTicker->setInterval(250);
    const auto showPausedTime = [&window, &recorder] {
        window.showPausedTime(std::chrono::duration<double>(recorder.pausedFor()).count());
    };
    QObject::connect(pausedTicker, &QTimer::timeout, &window, showPausedTime);
    QObject::connect(&window, &CZelmoraDlg::pauseRequested, &window,
                     [&recorder] { recorder.pause(); });
    QObject::connect(&window, &CZelmoraDlg::resumeRequested, &window,
                     [&recorder] { recorder.resume(); });
    QObject::connect(&recorder, &Recorder::paused, &window, [show, showPausedTime, pausedTicker] {
        show(Shown::Paused);
        showPausedTime();
        pausedTicker->start();
    });
    QObject::connect(&recorder, &Recorder::resumed, &window, [show, pausedTicker] {
        pausedTicker->stop();
        show(Shown::Running);
    });
    QObject::connect(&recorder, &Recorder::stopping, &window, [show, pausedTicker] {
        pausedTicker->stop();
        show(Shown::Finishing);
    });
    QObject::connect(&recorder, &Recorder::ended, pausedTicker, &QTimer::stop);
    QObject::connect(&recorder, &Recorder::soundArrived, &window, player.prepare);
    QObject::connect(&recorder, &Recorder::progressed, &window,
                     [&window, showStopNote](const RecordingProgress& progress) {
                         showStopNote();
                         window.showProgress(progress);
                     });
    QObject::connect(&window, &CZelmoraDlg::stopAfterRequested, &window,
                     [&window, &recorder, showStopNote] {
                         CStopAfterDialog dialog(&window, recorder.stopLimits());
                         if (const std::optional<StopLimits> chosen = dialog.choose()) {
                             recorder.setStopLimits(*chosen);
                             showStopNote();
                         }
                     });
    QObject::connect(
        &recorder, &Recorder::ended, &window,
        [&window, &recorder, show, tell, wiring, play = player.play](const RecordingEnd& end) {
            window.showProgress(end.progress);
            show(Shown::Idle);
            if (!end.path.isEmpty()) {
                window.takeKept(end.path);
            }
            if (!end.playable.isEmpty()) {
                play(end.playable);
            }
            QStringList told = end.problems;
            if (end.stoppedBy != StopCause::None) {
                told.prepend(StoppedByMessage(end, recorder.stopLimits()));
            }
            if (!told.isEmpty()) {
                wiring->untold.push_back(told.join(QStringLiteral("\n\n")));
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
                             // Its cause has gone: so does the question, unanswered.
                             if (!state.running && wiring->conversionQuestion &&
                                 wiring->conversionQuestion->isVisible()) {
                                 wiring->conversionQuestionOutlived = true;
                                 wiring->conversionQuestion->reject();
                             }
                         });
    }
    // Esc, the close box and Close on the window menu all end the program. A recording goes on
    // while the question is open (it is captured and written on threads of its own); if the
    // user agrees, the window's end finishes it. A conversion still running is stopped first,
    // if the user agrees, and the window ends once it has gone. The questions keep the main
    // window's translation context: they are its own.
    QObject::connect(&window, &CZelmoraDlg::closeRequested, &window, [&window, conversion, wiring] {
        if (window.state().recording == Shown::Running ||
            window.state().recording == Shown::Paused) {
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
            if (wiring->closeWhenIdle || wiring->conversionQuestion) {
                return;
            }
            QMessageBox question(QMessageBox::Question, MessageBoxTitle(),
                                 QCoreApplication::translate(
                                     "CZelmoraDlg", "A conversion is running. Stop it and quit?"),
                                 QMessageBox::Yes | QMessageBox::No, &window);
            wiring->conversionQuestion = &question;
            wiring->conversionQuestionOutlived = false;
            const int answer = question.exec();
            wiring->conversionQuestion = nullptr;
            // The conversion ended while the question was open, which closed it: the window
            // stays, with the message of how the conversion ended, and closes without a
            // question next time.
            if (std::exchange(wiring->conversionQuestionOutlived, false) ||
                answer != QMessageBox::Yes) {
                return;
            }
            // It may have ended as the user answered: Yes still quits.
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

RemoteCommands RemoteCommandsFor(CZelmoraDlg& window, Recorder& recorder) {
    using Shown = MainWindowState::Recording;
    // The take's path as the Record press chose it.
    auto takePath = std::make_shared<QString>();
    QObject::connect(&window, &CZelmoraDlg::recordRequested, &window,
                     [takePath](const RecordingJob& job) { *takePath = job.path; });
    const auto record = [&window]() -> QString {
        if (window.isFinishing()) {
            return QCoreApplication::translate("CZelmoraDlg", "The recording is being finished.");
        }
        if (window.isRecording()) {
            return QCoreApplication::translate("CZelmoraDlg", "A recording is already running.");
        }
        if (window.state().converting) {
            return QCoreApplication::translate("CZelmoraDlg", "A conversion is running.");
        }
        window.OnRecordStop();
        return {};
    };
    const auto stop = [&window]() -> QString {
        if (window.isFinishing()) {
            return QCoreApplication::translate("CZelmoraDlg", "The recording is being finished.");
        }
        if (!window.isRecording()) {
            return QCoreApplication::translate("CZelmoraDlg", "No recording is running.");
        }
        window.OnRecordStop();
        return {};
    };
    RemoteCommands commands;
    commands.record = record;
    commands.stop = stop;
    commands.toggle = [&window, record, stop] {
        return window.isRecording() && !window.isFinishing() ? stop() : record();
    };
    commands.pause = [&recorder] { return PauseOrResume(recorder, false); };
    commands.resume = [&recorder] { return PauseOrResume(recorder, true); };
    commands.raise = [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    };
    commands.status = [&window, &recorder, takePath] {
        const Shown shown = window.state().recording;
        QString state = QStringLiteral("idle");
        if (shown == Shown::Running) {
            state = QStringLiteral("recording");
        } else if (shown == Shown::Paused) {
            state = QStringLiteral("paused");
        } else if (shown == Shown::Finishing) {
            state = QStringLiteral("stopping");
        }
        const bool recording = shown != Shown::Idle;
        return QVariantMap{
            {QStringLiteral("state"), state},
            {QStringLiteral("elapsed"), recording ? recorder.progress().seconds() : 0.0},
            {QStringLiteral("path"), recording ? *takePath : QString()},
            {QStringLiteral("stopAfter"),
             DescribeStopLimits(recorder.stopLimits(), recorder.framesUntilStop())},
        };
    };
    return commands;
}

QString PauseOrResume(Recorder& recorder, bool resume) {
    if (!recorder.isRecording()) {
        return QCoreApplication::translate("CZelmoraDlg", "No recording is running.");
    }
    if (recorder.state() == Recorder::State::Stopping) {
        return QCoreApplication::translate("CZelmoraDlg", "The recording is being finished.");
    }
    if (resume != recorder.isPaused()) {
        return resume ? QCoreApplication::translate("CZelmoraDlg", "The recording is not paused.")
                      : QCoreApplication::translate("CZelmoraDlg",
                                                    "The recording is already paused.");
    }
    resume ? recorder.resume() : recorder.pause();
    return {};
}

std::optional<InterruptedTake> TakeInterruptedLastTime() {
    const std::optional<TakeState> state = ReadTakeState();
    RemoveTakeState();
    if (!state) {
        return std::nullopt;
    }
    const QFileInfo file(state->path);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    if (!file.exists()) {
        return InterruptedTake{
            QCoreApplication::translate(
                "CZelmoraDlg", "The last recording was interrupted. Its file %1 is missing.")
                .arg(shown),
            {}};
    }
    // The file grows at the take's bitrate, a constant one.
    const double seconds = static_cast<double>(file.size()) * 8 / (state->bitrate * 1000.0);
    return InterruptedTake{
        QCoreApplication::translate(
            "CZelmoraDlg",
            "The last recording was interrupted. What was recorded until then is in %1 (%2).")
            .arg(shown, FormatElapsed(seconds)),
        file.absolutePath()};
}

void TellInterruptedTake(CZelmoraDlg& window, const InterruptedTake& take) {
    QMessageBox box(QMessageBox::Information, MessageBoxTitle(), take.message, QMessageBox::Ok,
                    &window);
    QPushButton* open = nullptr;
    if (!take.folder.isEmpty()) {
        open = box.addButton(QCoreApplication::translate("CZelmoraDlg", "Open &Folder"),
                             QMessageBox::ActionRole);
    }
    box.exec();
    if (open != nullptr && box.clickedButton() == open) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(take.folder));
    }
}

namespace {

// Runs `call` once, when `window` is first shown.
class FirstShow final : public QObject {
public:
    FirstShow(QWidget& window, std::function<void()> call)
        : QObject(&window), m_call(std::move(call)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && m_call) {
            std::exchange(m_call, {})();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_call;
};

}  // namespace

int RunSession(Session& session, bool recordAtOnce) {
    const EndSession end = ConnectMainWindow(session.window, session.recorder, &session.conversion);
    RemoteControl remote(RemoteCommandsFor(session.window, session.recorder));
    std::optional<InterruptedTake> interrupted;
    bool handedOver = false;
    CZelmoraDlg& window = session.window;
    new FirstShow(window, [&] {
        // Where there is no session bus the window still runs, on its own.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && !remote.serve(bus)) {
            handedOver = true;
            QTimer::singleShot(0, &window, [&window] { window.done(QDialog::Rejected); });
            return;
        }
        // Read by the program that serves, before its first take; told once the window is up,
        // in a message box that does not hold the recording.
        interrupted = TakeInterruptedLastTime();
        QTimer::singleShot(0, &window, [&window, &remote, &interrupted, recordAtOnce] {
            if (recordAtOnce) {
                remote.Record();
            }
            if (interrupted) {
                TellInterruptedTake(window, *interrupted);
            }
        });
    });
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
    return handedOver ? HandOverStart(recordAtOnce) : 0;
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
    return RunSession(session, start.recordAtOnce);
}
