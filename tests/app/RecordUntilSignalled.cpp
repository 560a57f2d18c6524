// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own session on the private sound server, driven through its window: once
// the window shows, it records the null sink's monitor into the file named by its argument and
// prints "recording <pressed> <second>" once the first second is in the file: the moments of the
// Record press and of that second's arrival, on the monotonic clock in nanoseconds. The sound
// began between the two, a second or more before the arrival. Then it runs until something ends
// it, a signal as anything else, and exits with the session's status. With --press-on-input,
// each line "press" on its standard input presses Record/Stop and it prints "pressed <caption>"
// with what the button then reads, and it prints "ended" whenever a take has ended; a line
// "pause" presses Pause/Resume and it prints "paused" or "resumed" as the window then stands,
// and a line "close" ends the window as the close box does once the user has agreed.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "MainWindowProbe.h"
#include "PlayerBesideCapture.h"
#include "ZelmoraApp.h"

int main(int argc, char* argv[]) {
    const bool pressOnInput = argc == 3 && std::strcmp(argv[2], "--press-on-input") == 0;
    if (argc != 2 && !pressOnInput) {
        std::fprintf(stderr, "usage: %s FILE [--press-on-input]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    Session session;
    CZelmoraDlg& window = session.window;
    // Queued before the window's modal run, which shows it before it handles any event.
    QTimer::singleShot(0, &window, [&session, &window, path] {
        auto* sources = WindowControl<QComboBox>(window, "inputSource");
        sources->setCurrentIndex(sources->findText(QStringLiteral("Monitor of Zelmora-Null")));
        SetWindowControlText(window, "outputPath", path);
        const auto pressed = std::chrono::steady_clock::now().time_since_epoch();
        WindowControl<QPushButton>(window, "recordStop")->click();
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
    std::string input;
    QSocketNotifier presser(STDIN_FILENO, QSocketNotifier::Read);
    presser.setEnabled(pressOnInput);
    QObject::connect(&presser, &QSocketNotifier::activated, &window, [&] {
        char bytes[64];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            presser.setEnabled(false);
            return;
        }
        input.append(bytes, static_cast<size_t>(count));
        for (size_t end = 0; (end = input.find('\n')) != std::string::npos;) {
            const std::string line = input.substr(0, end);
            input.erase(0, end + 1);
            if (line == "press") {
                WindowControl<QPushButton>(window, "recordStop")->click();
                std::printf("pressed %s\n", qPrintable(WindowControlText(window, "recordStop")));
                std::fflush(stdout);
            } else if (line == "pause") {
                window.OnPauseResume();
                std::printf("%s\n", window.isPaused() ? "paused" : "resumed");
                std::fflush(stdout);
            } else if (line == "close") {
                window.quit();
            }
        }
    });
    bool recording = false;
    QTimer ends;
    QObject::connect(&ends, &QTimer::timeout, &window, [&] {
        if (recording && !window.isRecording()) {
            std::printf("ended\n");
            std::fflush(stdout);
        }
        recording = window.isRecording();
    });
    if (pressOnInput) {
        ends.start(10);
    }
    return RunSession(session);
}
