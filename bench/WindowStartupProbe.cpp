// SPDX-License-Identifier: GPL-3.0-or-later
// Starts one window and prints, once its first frame is painted, the process's peak resident
// memory in KiB. Built twice: with the main window of Zelmora, and, as the yardstick, with a
// bare dialog of as many plain widgets (and none of Zelmora's libraries).
//   window_startup_probe INFO-ADDRESS      the main window, its information page from there
//   bare_dialog_startup_probe              the bare dialog
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "StartupProbe.h"

#if ZELMORA_PROBE_MAIN_WINDOW
#include "PulseCaptureSystem.h"
#include "ZelmoraDlg.h"
#endif

namespace {

#if !ZELMORA_PROBE_MAIN_WINDOW
// The main window's thirteen controls as plain widgets at fixed places, no template, no theme.
void AddBareControls(QDialog& dialog) {
    int y = 8;
    auto place = [&y](QWidget* widget) {
        widget->setGeometry(8, y, 200, 24);
        y += 28;
    };
    for (const char* text :
         {"Record", "Browse...", "Home Page", "Help", "Convert Options", "Convert and Save"}) {
        place(new QPushButton(QString::fromLatin1(text), &dialog));
    }
    place(new QComboBox(&dialog));
    place(new QComboBox(&dialog));
    place(new QLineEdit(&dialog));
    place(new QLabel(QStringLiteral("Input Source"), &dialog));
    place(new QLabel(QStringLiteral("Output"), &dialog));
    place(new QWidget(&dialog));
    place(new QWidget(&dialog));
    dialog.resize(511, 263);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
#if ZELMORA_PROBE_MAIN_WINDOW
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s INFO-ADDRESS\n", argv[0]);
        return 2;
    }
    PulseCaptureSystem captureSystem;
    CZelmoraDlg dialog(captureSystem, QString::fromLocal8Bit(argv[1]));
    dialog.OnInitDialog();
#else
    QDialog dialog;
    AddBareControls(dialog);
#endif
    FirstPaint firstPaint(dialog, [&application] {
        std::printf("%ld\n", ProcessStatusKiB("VmHWM"));
        std::fflush(stdout);
        application.quit();
    });
    dialog.show();
    return application.exec();
}
