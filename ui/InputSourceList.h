// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "CaptureSources.h"
#include "PostBox.h"

class CaptureSystem;
class DialogControls;
class QComboBox;
class QFileSystemWatcher;
class QTimer;

// The window's input-source list: the capture system's sources under their descriptions, in the
// list's sort order. Each entry keeps the source's stable name. The list follows the sources as
// they come, change and go, and keeps the user's choice by the source's name, not by its position;
// a choice that goes falls to the first entry. When the server goes, the list empties and a new
// watch is tried every few seconds until one starts, and at once when the server's socket comes
// back.
class InputSourceList final : public QObject {
    Q_OBJECT

public:
    static constexpr int kNameRole = Qt::UserRole;
    // How long to wait before watching again after a watch has ended; each attempt that fails
    // while the server's socket is there doubles the wait, up to the longest, so that a server
    // that does not answer is not asked again and again. With the socket gone, the next attempt
    // comes when it appears. No attempt holds the window: a watch starts without waiting for
    // the server.
    static constexpr int kRetryMilliseconds = 3000;
    static constexpr int kLongestRetryMilliseconds = 60000;

    // The list is `controls`' entry `listId`; both must outlive this.
    InputSourceList(CaptureSystem& captureSystem, const DialogControls& controls, int listId);
    // Ends the watch first: no event reaches the list afterwards.
    ~InputSourceList() override;

    // Starts watching, then fills the list with the sources there now; the events that follow
    // keep it up to date. Selects nothing: the caller picks the first entry.
    void start();

    // The selected entry's source name; empty with none selected.
    QString selectedName() const;

private:
    void watch();
    // After m_retryDelay, which doubles for the attempt after, while the server's socket is
    // there; as soon as it appears, while it is not.
    void watchLater();
    // Watches the folder the socket is made in, or the nearest one above it that exists (a
    // server's runtime folder may go with it); nothing once a watch runs. The socket's coming
    // back, after it was found gone, starts a watch at once.
    void watchForSocket(bool enabled);
    void socketFolderChanged();
    void apply(const CaptureSourceEvent& event);
    void add(const QString& name, const QString& description);
    int find(const QString& name) const;
    QComboBox& list() const;

    CaptureSystem& m_captureSystem;
    const DialogControls& m_controls;
    const int m_listId;
    QTimer* m_retry;                     // a child: runs while there is no watch
    const QString m_socket;              // the server's socket, empty when unknown
    QFileSystemWatcher* m_socketFolder;  // a child: watched while there is no watch
    bool m_socketThere = false;          // at the last look, while there is no watch
    int m_retryDelay = kRetryMilliseconds;
    bool m_watchTold = false;  // the current watch has told something: it got going

    // The watch's events, from its delivery thread to the user-interface thread.
    PostBox m_postBox;

    std::unique_ptr<CaptureSourceWatch> m_watch;  // last: ends before what its listener uses
};
