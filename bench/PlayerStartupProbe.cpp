// SPDX-License-Identifier: GPL-3.0-or-later
// Starts like the main window would, with or without the player, and prints, once the first
// frame is painted, the resident memory in KiB; with "play FILE" it then hands FILE to the
// player and prints the milliseconds to the playing state and to the first sound.
//   player_startup_probe bare|player|eager|play [FILE]
// Built a second time without the player and Qt Multimedia, as the bare dialog's yardstick:
//   dialog_startup_probe bare
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "StartupProbe.h"

#if ZELMORA_PROBE_WITH_PLAYER
#include <QAudioOutput>
#include <QMediaPlayer>

#include "COcx1.h"
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s bare|player|eager|play [FILE]\n", argv[0]);
        return 2;
    }
    const QByteArray mode = argv[1];
    QApplication app(argc, argv);

    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPushButton(QStringLiteral("Record"), &dialog));
#if ZELMORA_PROBE_WITH_PLAYER
    COcx1* player = nullptr;
    if (mode != "bare") {
        player = new COcx1(&dialog);
        player->setFixedSize(420, 44);
        layout->addWidget(player);
    }
    if (mode == "eager") {
        auto* media = new QMediaPlayer(&dialog);
        media->setAudioOutput(new QAudioOutput(&dialog));
    }
#endif

    QElapsedTimer clock;
    FirstPaint firstPaint(dialog, [&] {
        std::printf("%ld\n", ProcessStatusKiB("VmRSS"));
        std::fflush(stdout);
        if (mode != "play" || argc < 3) {
            app.quit();
            return;
        }
#if ZELMORA_PROBE_WITH_PLAYER
        clock.start();
        player->put_URL(QString::fromLocal8Bit(argv[2]));
        if (!player->media().made) {
            app.exit(1);
            return;
        }
        // The backend tells the widget from its own thread: watched for as it arrives.
        auto* watch = new QTimer(&app);
        auto toPlaying = std::make_shared<qint64>(-1);
        QObject::connect(watch, &QTimer::timeout, &app, [&, toPlaying] {
            if (*toPlaying < 0 && player->media().state == COcx1::Media::State::Playing) {
                *toPlaying = clock.elapsed();
            }
            if (player->media().position > 0) {
                std::printf("%lld %lld\n", static_cast<long long>(*toPlaying),
                            static_cast<long long>(clock.elapsed()));
                app.quit();
            }
        });
        watch->start(1);
#else
        app.exit(2);
#endif
    });
    dialog.show();
    return app.exec();
}
