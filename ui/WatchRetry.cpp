// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchRetry.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <utility>

WatchRetry::WatchRetry(const QString& socket, std::function<bool()> watch, QObject* parent)
    : QObject(parent),
      m_watch(std::move(watch)),
      m_timer(new QTimer(this)),
      m_socket(socket),
      m_socketFolder(new QFileSystemWatcher(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &WatchRetry::attempt);
    connect(m_socketFolder, &QFileSystemWatcher::directoryChanged, this,
            &WatchRetry::socketFolderChanged);
}

void WatchRetry::attempt() {
    m_watching = m_watch();
    if (!m_watching) {
        later();
    } else {
        watchForSocket(false);
    }
}

void WatchRetry::ended(bool gotGoing) {
    m_watching = false;
    if (gotGoing) {
        m_retryDelay = kRetryMilliseconds;
    }
    later();
}

void WatchRetry::later() {
    // The server's socket may go only after the connections have ended: its folder is watched
    // whether it is there now or not, and its coming back is what counts.
    m_socketThere = !m_socket.isEmpty() && QFileInfo::exists(m_socket);
    watchForSocket(true);
    if (!m_socket.isEmpty() && !m_socketThere) {
        // No server: its socket says when it is back, and the timer only stands in for a
        // folder that cannot be watched.
        m_timer->start(kLongestRetryMilliseconds);
        return;
    }
    // A server that is there but does not answer is asked less and less often.
    m_timer->start(m_retryDelay);
    m_retryDelay = std::min(2 * m_retryDelay, kLongestRetryMilliseconds);
}

void WatchRetry::watchForSocket(bool enabled) {
    if (m_socket.isEmpty()) {
        return;
    }
    if (const QStringList folders = m_socketFolder->directories(); !folders.isEmpty()) {
        m_socketFolder->removePaths(folders);
    }
    if (!enabled) {
        return;
    }
    QString folder = QFileInfo(m_socket).absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).absolutePath()) {
        folder = QFileInfo(folder).absolutePath();
    }
    m_socketFolder->addPath(folder);
    if (!m_socketThere && QFileInfo::exists(m_socket)) {  // it came before the folder was watched
        QMetaObject::invokeMethod(this, &WatchRetry::socketFolderChanged, Qt::QueuedConnection);
    }
}

void WatchRetry::socketFolderChanged() {
    if (m_watching) {
        return;  // watching already
    }
    const bool there = QFileInfo::exists(m_socket);
    if (there && !m_socketThere) {  // the server is back
        watchForSocket(false);
        m_timer->stop();
        m_retryDelay = kRetryMilliseconds;
        attempt();
        return;
    }
    m_socketThere = there;
    watchForSocket(true);  // a folder on the way to it may have come or gone
}

#include "moc_WatchRetry.cpp"
