// SPDX-License-Identifier: GPL-3.0-or-later
#include "COcx1.h"

#include <QAudio>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVBoxLayout>

#include "PlayerControls.h"

namespace {

// The slider moves in steps of perceived loudness; the output takes a linear factor.
float outputVolume(int percent) {
    return QAudio::convertVolume(percent / 100.0f, QAudio::LogarithmicVolumeScale,
                                 QAudio::LinearVolumeScale);
}

}  // namespace

COcx1::COcx1(QWidget* parent) : QWidget(parent), m_controls(new PlayerControls(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_controls);
    m_controls->setVolume(m_settings.volume);
    m_controls->setMuted(m_settings.mute);

    // The media controls are enabled only once a file has made the backend.
    connect(m_controls, &PlayerControls::play, this, [this] { m_player->play(); });
    connect(m_controls, &PlayerControls::pause, this, [this] { m_player->pause(); });
    connect(m_controls, &PlayerControls::stop, this, [this] { m_player->stop(); });
    connect(m_controls, &PlayerControls::seek, this,
            [this](qint64 ms) { m_player->setPosition(ms); });
    connect(m_controls, &PlayerControls::changeVolume, this, &COcx1::changeVolume);
    connect(m_controls, &PlayerControls::changeMuting, this, &COcx1::changeMuting);
}

void COcx1::put_URL(const QString& text) {
    ++m_loads;
    m_settings.URL = text;
    m_controls->setStatus({});
    unload();
    if (text.isEmpty()) {
        return;
    }
    const QFileInfo file(text);
    // Turned away here, at once: the backend takes a second to give up on a missing file.
    if (!file.exists()) {
        showCannotPlay(tr("There is no file at %1.").arg(file.absoluteFilePath()));
        return;
    }
    if (!file.isFile() || !file.isReadable()) {
        showCannotPlay(tr("%1 is not a readable file.").arg(file.absoluteFilePath()));
        return;
    }
    if (m_player == nullptr) {
        createBackend();
    }
    // Always a local file: a name like "-x", "a:b" or "#1" is a file name, never a scheme, an
    // option or a fragment.
    m_player->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    m_controls->setMediaLoaded(true);
    if (m_settings.autoStart) {
        m_player->play();
    }
}

void COcx1::showKnownLength(qint64 ms) {
    if (m_player == nullptr || m_player->source().isEmpty() || m_player->duration() > 0) {
        return;
    }
    m_lengthKnown = true;
    m_controls->setDuration(ms);
}

void COcx1::prepare() {
    if (m_player == nullptr) {
        createBackend();
    }
}

void COcx1::createBackend() {
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_output->setVolume(outputVolume(m_settings.volume));
    m_output->setMuted(m_settings.mute);
    m_player->setAudioOutput(m_output);
    m_player->setPlaybackRate(m_settings.rate);
    m_player->setLoops(m_settings.playCount);

    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                m_controls->setPlaying(state == QMediaPlayer::PlayingState);
            });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // A new source first reports no length at all.
        if (ms > 0 || !m_lengthKnown) {
            m_lengthKnown = false;
            m_controls->setDuration(ms);
        }
    });
    connect(m_player, &QMediaPlayer::positionChanged, m_controls, &PlayerControls::setPosition);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& details) {
                if (error != QMediaPlayer::NoError) {
                    dropFailedFile(details);
                }
            });
}

// Stops and lets go of the file, so nothing keeps it open.
void COcx1::unload() {
    m_lengthKnown = false;
    m_controls->setMediaLoaded(false);
    m_controls->setPlaying(false);
    m_controls->setDuration(0);
    m_controls->setPosition(0);
    if (m_player != nullptr) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

// The backend reports one failure several times, and changing its source from inside its
// error signal is not safe with every backend: the file is let go of a moment later.
void COcx1::dropFailedFile(const QString& details) {
    if (m_player->source().isEmpty()) {
        return;
    }
    m_controls->setMediaLoaded(false);
    m_controls->setPlaying(false);
    showCannotPlay(details);
    QMetaObject::invokeMethod(
        this,
        [this, failedLoad = m_loads] {
            if (m_loads == failedLoad) {
                unload();
            }
        },
        Qt::QueuedConnection);
}

void COcx1::showCannotPlay(const QString& details) {
    m_controls->setStatus(tr("Cannot play this file"), details);
}

void COcx1::changeVolume(int percent) {
    m_settings.volume = percent;
    if (m_output != nullptr) {
        m_output->setVolume(outputVolume(percent));
    }
}

void COcx1::changeMuting(bool muted) {
    m_settings.mute = muted;
    if (m_output != nullptr) {
        m_output->setMuted(muted);
    }
}

#include "moc_COcx1.cpp"
