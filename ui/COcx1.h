// SPDX-License-Identifier: GPL-3.0-or-later
// The player widget: plays a finished take, with its own controls.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "PlayerSettings.h"
#include "PostBox.h"

class PlayerBackend;
class PlayerControls;
class PlayerReplies;
class QThread;

// The main window's media player: plays the finished recording through its own compact
// controls. Its media backend is made when it is first needed, so an empty player costs the
// window's start-up next to nothing. The backend runs on a thread of its own (PlayerBackend.h):
// the widget only hands it requests and shows what it tells back, so a sound server that stops
// answering never holds the window. A program that has played through it ends with EndProcess
// (ProcessEnd.h), not through exit.
class COcx1 : public QWidget {
    Q_OBJECT

public:
    // What the backend last told of the file in hand (for the tests).
    struct Media {
        bool made = false;  // the backend is made, or on its way
        enum class State { Stopped, Playing, Paused } state = State::Stopped;
        qint64 position = 0;
        qint64 duration = 0;
        float volume = 0;  // the output's linear factor
        bool muted = false;
    };

    explicit COcx1(QWidget* parent = nullptr);
    // Lets the backend's thread end on its own: waited for only briefly, so that a thread held
    // by a sound server that no longer answers never holds the window's end; such a thread is
    // left to the end of the process.
    ~COcx1() override;

    // A path loads that file and plays it. The empty text stops playback and lets go of the
    // file, a moment later: nothing waits for the backend.
    void put_URL(const QString& text);
    // The length of the file just handed over, where the caller knows it: shown at once, until
    // the backend, a moment later, has read the file's own.
    void showKnownLength(qint64 ms);

    // Makes the media backend now, unless it is made already. Making it connects to the sound
    // server and waits for it with no bound (Qt's device list and the sink's connection), on the
    // backend's thread; the caller calls this while the server is known to answer, for the file
    // handed later to find the backend ready whatever the server does by then.
    void prepare();

    // How many backend threads left at a widget's end, held by a sound server that did not
    // answer, still run; those that have ended since are let go of here.
    static int threadsStillEnding();

    const PlayerSettings& settings() const { return m_settings; }
    const Media& media() const { return m_media; }

private:
    void createBackend();
    void ask(std::function<void(PlayerBackend&)> request);
    void unload();
    void dropFailedFile(const QString& details);
    void showCannotPlay(const QString& details);
    void changeVolume(int percent);
    void changeMuting(bool muted);

    PlayerSettings m_settings;
    PlayerControls* m_controls;
    bool m_loaded = false;       // a file is handed to the backend
    bool m_lengthKnown = false;  // shown from showKnownLength, not yet from the backend
    bool m_lengthRead = false;   // the backend has told the file's own length
    Media m_media;
    quint64 m_loads = 0;  // counts put_URL calls, so what is told of an earlier file is dropped
    PostBox m_replies;    // what the backend tells, run on this thread
    std::shared_ptr<PlayerReplies> m_way;  // the backend's way to m_replies, closed at the end
    QThread* m_thread = nullptr;
    PlayerBackend* m_backend = nullptr;  // lives on m_thread, used only through ask()
};
