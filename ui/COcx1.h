// SPDX-License-Identifier: GPL-3.0-or-later
// The player widget: plays a finished take, with its own controls.
#pragma once

#include <QString>
#include <QWidget>

#include "PlayerSettings.h"

class PlayerControls;
class QAudioOutput;
class QMediaPlayer;

// The main window's media player: plays the finished recording through its own compact
// controls. Its media backend is made when it is first needed, so an empty player costs the
// window's start-up next to nothing. A program that has played through it ends with EndProcess
// (ProcessEnd.h), not through exit.
class COcx1 : public QWidget {
    Q_OBJECT

public:
    explicit COcx1(QWidget* parent = nullptr);

    // A path loads that file and plays it. The empty text stops playback and closes the file,
    // so its path can be written anew at once.
    void put_URL(const QString& text);
    // The length of the file just handed over, where the caller knows it: shown at once, until
    // the backend, a moment later, has read the file's own.
    void showKnownLength(qint64 ms);

    // Makes the media backend now, unless it is made already. Making it connects to the sound
    // server and waits for it with no bound (Qt's device list and the sink's connection), so
    // the caller calls this while the server is known to answer, for the file handed later to
    // find the backend there whatever the server does by then.
    void prepare();

    const PlayerSettings& settings() const { return m_settings; }

private:
    void createBackend();
    void unload();
    void dropFailedFile(const QString& details);
    void showCannotPlay(const QString& details);
    void changeVolume(int percent);
    void changeMuting(bool muted);

    PlayerSettings m_settings;
    PlayerControls* m_controls;
    bool m_lengthKnown = false;  // shown from showKnownLength, not yet from the backend
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    quint64 m_loads = 0;  // counts put_URL calls, so a late clean-up spares a newer file
};
