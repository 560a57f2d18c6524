// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerBackend.h"

#include <QAudioOutput>

// Runs the widget's requests on the media objects and sends back what they report. Requests pass
// through m_requests and take effect in the order posted, so make has to be posted ahead of load,
// play, pause, stop and seek, which use m_player unchecked; close, setVolume and setMuted do
// without it. Signals about the media go out with m_load, the count that load or close last set.
void PlayerBackend::post(std::function<void(PlayerBackend&)> request) {
    m_requests.post([this, request = std::move(request)] { request(*this); });
}

void PlayerBackend::make(const PlayerSettings& settings, float volume) {
    // A second call keeps the first objects and ignores its settings and volume.
    if (m_player != nullptr) {
        return;
    }
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_output->setVolume(volume);
    m_output->setMuted(settings.mute);
    m_player->setAudioOutput(m_output);
    m_player->setPlaybackRate(settings.rate);
    m_player->setLoops(settings.playCount);

    connect(
        m_player, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) { emit playbackStateChanged(m_load, state); });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit durationChanged(m_load, ms); });
    connect(m_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 ms) { emit positionChanged(m_load, ms); });
    emit outputChanged(m_output->volume(), m_output->isMuted());
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& details) {
                // close sets an empty source; an error that comes with no source is not told.
                if (error != QMediaPlayer::NoError && !m_player->source().isEmpty()) {
                    emit failed(m_load, details);
                }
            });
}

void PlayerBackend::load(const QUrl& file, quint64 load, bool autoStart) {
    // Set before setSource, so that what the player emits during that call already carries the new
    // count.
    m_load = load;
    m_player->setSource(file);
    if (autoStart) {
        m_player->play();
    }
}

void PlayerBackend::close(quint64 load) {
    // Taken over first: the change of state that stop brings is told under the new count.
    m_load = load;
    if (m_player != nullptr) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

void PlayerBackend::play() {
    m_player->play();
}

void PlayerBackend::pause() {
    m_player->pause();
}

void PlayerBackend::stop() {
    m_player->stop();
}

void PlayerBackend::seek(qint64 ms) {
    m_player->setPosition(ms);
}

void PlayerBackend::setVolume(float linear) {
    // Before make there is no output, and the request is dropped: make brings its own volume and
    // mute.
    if (m_output != nullptr) {
        m_output->setVolume(linear);
        emit outputChanged(m_output->volume(), m_output->isMuted());
    }
}

void PlayerBackend::setMuted(bool muted) {
    if (m_output != nullptr) {
        m_output->setMuted(muted);
        emit outputChanged(m_output->volume(), m_output->isMuted());
    }
}

#include "moc_PlayerBackend.cpp"
