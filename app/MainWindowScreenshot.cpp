// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the picture of the main window for the README: the window as it opens, once its
// information page has settled, grabbed on whatever platform Qt runs on (offscreen here).
//   zelmora_screenshot FILE.png
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "CExplorer1.h"
#include "PulseCaptureSystem.h"
#include "ZelmoraConfig.h"
#include "ZelmoraDlg.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral(ZELMORA_PRODUCT));
    PulseCaptureSystem captureSystem;
    CZelmoraDlg window(captureSystem, QStringLiteral(ZELMORA_INFO_URL));
    window.OnInitDialog();

    QEventLoop settled;
    QObject::connect(window.findChild<CExplorer1*>(), &CExplorer1::loadFinished, &settled,
                     [&settled] { QTimer::singleShot(200, &settled, &QEventLoop::quit); });
    window.show();
    settled.exec();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
