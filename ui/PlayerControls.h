// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

// One row of media controls: play/pause, stop, a position slider with elapsed and total time,
// mute and volume. It shows what its owner tells it and emits what the user asks for; it never
// touches the media itself.
class PlayerControls : public QWidget {
    Q_OBJECT

public:
    explicit PlayerControls(QWidget* parent = nullptr);

    // Without media, play, stop and seeking are disabled; volume and mute always work.
    void setMediaLoaded(bool loaded);
    void setPlaying(bool playing);
    void setDuration(qint64 ms);
    void setPosition(qint64 ms);
    void setVolume(int percent);
    void setMuted(bool muted);
    // A short status in place of the time, with the details as its tooltip; empty text shows
    // the time again.
    void setStatus(const QString& text, const QString& details = {});

signals:
    void play();
    void pause();
    void stop();
    void seek(qint64 ms);
    void changeVolume(int percent);
    void changeMuting(bool muted);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showIcons();
    void showPlayState();
    void showMuteState();
    void showTime();

    QToolButton* m_playPause;
    QToolButton* m_stop;
    QSlider* m_position;
    QLabel* m_time;
    QToolButton* m_mute;
    QSlider* m_volume;
    bool m_playing = false;
    qint64 m_duration = 0;
    qint64 m_elapsed = 0;
    QString m_status;
};
