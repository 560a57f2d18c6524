#include "ZelmoraApp.h"

#include <QApplication>
#include <QIcon>

#include "AboutDlg.h"
#include "CommandLine.h"
#include "PulseCaptureSystem.h"
#include "Recorder.h"
#include "Translations.h"
#include "ZelmoraConfig.h"
#include "ZelmoraDlg.h"

CZelmoraApp theApp;

void ConnectMainWindow(CZelmoraDlg& window, Recorder& recorder) {
    QObject::connect(&window, &CZelmoraDlg::recordRequested, &window,
                     [&recorder](const RecordingJob& job) { recorder.start(job); });
    QObject::connect(&window, &CZelmoraDlg::stopRequested, &window,
                     [&recorder] { recorder.stop(); });
    QObject::connect(&window, &CZelmoraDlg::closing, &window, [&recorder] { recorder.finish(); });
    QObject::connect(&window, &CZelmoraDlg::aboutRequested, &window, [&window] {
        CAboutDlg about(&window);
        about.DoModal();
    });
}

namespace {

// Destroyed in reverse: the recorder, whose worker uses the capture system and tells the
// window, ends first.
struct Session {
    PulseCaptureSystem captureSystem;
    CZelmoraDlg window{captureSystem, QStringLiteral(ZELMORA_INFO_URL)};
    Recorder recorder{captureSystem, window};
};

}  // namespace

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
    ConnectMainWindow(session.window, session.recorder);
    session.window.DoModal();
    return 0;
}
