#include "ZelmoraApp.h"

#include <QApplication>
#include <QIcon>

#include "CommandLine.h"
#include "MainWindowAccess.h"
#include "PulseCaptureSystem.h"
#include "ZelmoraConfig.h"
#include "ZelmoraDlg.h"

CZelmoraApp theApp;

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

    PulseCaptureSystem captureSystem;
    CZelmoraDlg dialog(captureSystem, QStringLiteral(ZELMORA_INFO_URL));
    // Workers reach the window through this registration while it runs.
    SetMainWindow(&dialog);
    dialog.DoModal();
    SetMainWindow(nullptr);
    return 0;
}
