// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "CaptureSources.h"
#include "PostBox.h"
#include "WatchRetry.h"

class CaptureSystem;
class DialogControls;
class QComboBox;

// The window's input-source list: the capture system's sources under their descriptions, in the
// list's sort order. Each entry keeps the source's stable name. The list follows the sources as
// they come, change and go, and keeps the user's choice by the source's name, not by its position;
// a choice that goes falls to the first entry. When the server goes, the list empties and a new
// watch is tried (WatchRetry) until one starts.
class InputSourceList final : public QObject {
    Q_OBJECT

public:
    static constexpr int kNameRole = Qt::UserRole;
    static constexpr int kRetryMilliseconds = WatchRetry::kRetryMilliseconds;
    static constexpr int kLongestRetryMilliseconds = WatchRetry::kLongestRetryMilliseconds;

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
    // Starts a watch; false when none could be made.
    bool watch();
    void apply(const CaptureSourceEvent& event);
    void add(const QString& name, const QString& description);
    int find(const QString& name) const;
    QComboBox& list() const;

    CaptureSystem& m_captureSystem;
    const DialogControls& m_controls;
    const int m_listId;
    WatchRetry* m_retry;       // a child
    bool m_watchTold = false;  // the current watch has told something: it got going

    // The watch's events, from its delivery thread to the user-interface thread.
    PostBox m_postBox;

    std::unique_ptr<CaptureSourceWatch> m_watch;  // last: ends before what its listener uses
};
