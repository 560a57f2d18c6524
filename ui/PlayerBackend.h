// SPDX-License-Identifier: GPL-3.0-or-later
// The player's media objects, on the player's own thread.
#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

#include "PlayerSettings.h"
#include "PostBox.h"

class QAudioOutput;

// The media objects of the window's player (Qt Multimedia's player and sound output), made and
// used only on a thread of their own: stopping or making them waits for the sound server with
// no bound, which must never hold the user-interface thread. The widget hands it requests
// through post() and hears back through its signals, emitted on that thread. Each file handed
// over carries the widget's count of files, told back with what the media says of it, so that
// what is said of a file let go of since is known for what it is.
class PlayerBackend final : public QObject {
    Q_OBJECT

public:
    PlayerBackend() : m_requests(this) {}

    // Runs `request` on the backend's thread, in the order posted; from any thread.
    void post(std::function<void(PlayerBackend&)> request);

    // On the backend's thread only, from here on.
    // Makes the media objects, unless they are made: this connects to the sound server.
    void make(const PlayerSettings& settings, float volume);
    void load(const QUrl& file, quint64 load, bool autoStart);
    // Stops and lets go of the file, so nothing keeps it open.
    void close(quint64 load);
    void play();
    void pause();
    void stop();
    void seek(qint64 ms);
    void setVolume(float linear);
    void setMuted(bool muted);

signals:
    void playbackStateChanged(quint64 load, QMediaPlayer::PlaybackState state);
    void durationChanged(quint64 load, qint64 ms);
    void positionChanged(quint64 load, qint64 ms);
    void failed(quint64 load, const QString& details);
    void outputChanged(float volume, bool muted);

private:
    PostBox m_requests;  // lives on the backend's thread, with the backend
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    quint64 m_load = 0;  // the file in hand
};
