// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputSourceList.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CaptureDevice.h"
#include "DialogControls.h"

InputSourceList::InputSourceList(CaptureSystem& captureSystem, const DialogControls& controls,
                                 int listId)
    : m_captureSystem(captureSystem),
      m_controls(controls),
      m_listId(listId),
      m_retry(new QTimer(this)),
      m_socket(QFile::decodeName(QByteArray::fromStdString(captureSystem.serverSocket()))),
      m_socketFolder(new QFileSystemWatcher(this)) {
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &InputSourceList::watch);
    connect(m_socketFolder, &QFileSystemWatcher::directoryChanged, this,
            &InputSourceList::socketFolderChanged);
}

InputSourceList::~InputSourceList() {
    // Waits for a listener call in progress; the calls it posted go with the post box.
    m_watch.reset();
}

void InputSourceList::start() {
    // Watching first and listing after: a source that comes or goes in between is told by the
    // watch after the listing has been shown, and an Added for a source listed already only
    // updates its entry.
    watch();
    for (const CaptureSource& source : m_captureSystem.sources()) {
        add(QString::fromStdString(source.name), QString::fromStdString(source.description));
    }
}

void InputSourceList::watch() {
    // A capture system may answer at once that it cannot watch, or start a watch that ends
    // before it told anything (no server); either counts as a failed attempt.
    m_watchTold = false;
    std::string error;
    m_watch = m_captureSystem.watchSources(
        [this](const CaptureSourceEvent& event) {
            m_postBox.post([this, event] { apply(event); });
        },
        error);
    if (!m_watch) {
        watchLater();
    } else {
        watchForSocket(false);
    }
}

void InputSourceList::watchLater() {
    // The server's socket may go only after the connections have ended: its folder is watched
    // whether it is there now or not, and its coming back is what counts.
    m_socketThere = !m_socket.isEmpty() && QFileInfo::exists(m_socket);
    watchForSocket(true);
    if (!m_socket.isEmpty() && !m_socketThere) {
        // No server: its socket says when it is back, and the timer only stands in for a
        // folder that cannot be watched.
        m_retry->start(kLongestRetryMilliseconds);
        return;
    }
    // A server that is there but does not answer is asked less and less often.
    m_retry->start(m_retryDelay);
    m_retryDelay = std::min(2 * m_retryDelay, kLongestRetryMilliseconds);
}

void InputSourceList::watchForSocket(bool enabled) {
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
        QMetaObject::invokeMethod(this, &InputSourceList::socketFolderChanged,
                                  Qt::QueuedConnection);
    }
}

void InputSourceList::socketFolderChanged() {
    if (m_watch) {
        return;  // watching already
    }
    const bool there = QFileInfo::exists(m_socket);
    if (there && !m_socketThere) {  // the server is back
        watchForSocket(false);
        m_retry->stop();
        m_retryDelay = kRetryMilliseconds;
        watch();
        return;
    }
    m_socketThere = there;
    watchForSocket(true);  // a folder on the way to it may have come or gone
}

void InputSourceList::apply(const CaptureSourceEvent& event) {
    using Kind = CaptureSourceEvent::Kind;
    if (event.kind == Kind::Ended) {
        // Every source the watch knew was reported removed before this; the watch is not called
        // from here. What the first listing showed and the watch never told of goes too: a
        // server that went while the watch was starting took those sources with it.
        m_watch.reset();
        list().clear();
        if (m_watchTold) {  // it had been watching: the server went, and may soon be back
            m_retryDelay = kRetryMilliseconds;
        }
        watchLater();
        return;
    }
    m_watchTold = true;
    QComboBox& entries = list();
    const QString selected = selectedName();
    const QString name = QString::fromStdString(event.source.name);
    const int known = find(name);
    if (known >= 0 && event.kind != Kind::Removed &&
        entries.itemText(known) == QString::fromStdString(event.source.description)) {
        return;  // an Added for a source listed already, or a change that shows nowhere
    }
    if (known >= 0) {
        // A changed description moves the entry to its new place in the order.
        entries.removeItem(known);
    }
    if (event.kind != Kind::Removed) {
        add(name, QString::fromStdString(event.source.description));
    }
    // The choice stays with its source; one that went falls to the first entry, as does an
    // empty list's first entry.
    const int choice = selected.isEmpty() ? entries.currentIndex() : find(selected);
    entries.setCurrentIndex(choice >= 0 ? choice : (entries.count() > 0 ? 0 : -1));
}

void InputSourceList::add(const QString& name, const QString& description) {
    // A device whose details could not be read has no description and is left out.
    if (description.isEmpty()) {
        return;
    }
    m_controls.addString(m_listId, description, name);
}

int InputSourceList::find(const QString& name) const {
    if (name.isEmpty()) {
        return -1;
    }
    return list().findData(name, kNameRole, Qt::MatchExactly);
}

QString InputSourceList::selectedName() const {
    const QComboBox& entries = list();
    return entries.currentIndex() >= 0 ? entries.currentData(kNameRole).toString() : QString();
}

QComboBox& InputSourceList::list() const {
    return *m_controls.item<QComboBox>(m_listId);
}

#include "moc_InputSourceList.cpp"
