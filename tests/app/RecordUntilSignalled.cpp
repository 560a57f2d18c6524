// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own session on the private sound server, driven through its window: once
// the window shows, it records the null sink's monitor into the file named by its argument and
// prints "recording <pressed> <second>" once the first second is in the file: the moments of the
// Record press and of that second's arrival, on the monotonic clock in nanoseconds. The sound
// began between the two, a second or more before the arrival. Then it runs until something ends
// it, a signal as anything else, and exits with the session's status.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "ControlIds.h"
#include "ZelmoraApp.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    Session session;
    CZelmoraDlg& window = session.window;
    // Queued before the window's modal run, which shows it before it handles any event.
    QTimer::singleShot(0, &window, [&session, &window, path] {
        auto* sources = window.GetDlgItem<QComboBox>(IDC_INPUT_SOURCE);
        sources->setCurrentIndex(sources->findText(QStringLiteral("Monitor of Zelmora-Null")));
        window.setControlText(IDC_OUTPUT_PATH, path);
        const auto pressed = std::chrono::steady_clock::now().time_since_epoch();
        window.GetDlgItem<QPushButton>(IDOK)->click();
        auto* firstSecond = new QTimer(&window);
        QObject::connect(firstSecond, &QTimer::timeout, &window, [&session, firstSecond, pressed] {
            if (session.recorder.progress().frames >= 44100) {
                firstSecond->stop();
                const auto arrived = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("recording %lld %lld\n",
                            static_cast<long long>(std::chrono::nanoseconds(pressed).count()),
                            static_cast<long long>(std::chrono::nanoseconds(arrived).count()));
                std::fflush(stdout);
            }
        });
        firstSecond->start(10);
    });
    return RunSession(session);
}
