// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QFileSystemWatcher;
class QTimer;

// Starts a watch on the sound server again after it ended or could not be made: a few seconds
// later, each attempt that fails while the server's socket is there doubling the wait, up to
// the longest, so that a server that does not answer is not asked again and again; with the
// socket gone, as soon as it appears. No attempt holds the window: a watch starts without
// waiting for the server.
class WatchRetry final : public QObject {
    Q_OBJECT

public:
    static constexpr int kRetryMilliseconds = 3000;
    static constexpr int kLongestRetryMilliseconds = 60000;

    // `socket`: the server's socket, empty when unknown. `watch` starts a watch and says
    // whether one was made; it is called from the event loop, or from attempt().
    WatchRetry(const QString& socket, std::function<bool()> watch, QObject* parent);

    // Starts a watch now, and again later if none was made.
    void attempt();
    // The watch ended: another later. `gotGoing`: it had told something, so the server went
    // and may soon be back, and the wait starts again from the shortest.
    void ended(bool gotGoing);

private:
    void later();
    // Watches the folder the socket is made in, or the nearest one above it that exists (a
    // server's runtime folder may go with it); nothing once a watch runs. The socket's coming
    // back, after it was found gone, starts a watch at once.
    void watchForSocket(bool enabled);
    void socketFolderChanged();

    std::function<bool()> m_watch;
    QTimer* m_timer;  // a child: runs while there is no watch
    const QString m_socket;
    QFileSystemWatcher* m_socketFolder;  // a child: watched while there is no watch
    bool m_watching = false;
    bool m_socketThere = false;  // at the last look, while there is no watch
    int m_retryDelay = kRetryMilliseconds;
};
