// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the start-up probes share: a memory figure of this process and a call once a window's
// first frame has been painted.
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>

// A figure of /proc/self/status in KiB, such as "VmRSS" (resident now) or "VmHWM" (peak).
inline long ProcessStatusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // Read whole: files under /proc report no size, so atEnd() holds from the start.
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Calls back once the window's first frame has been painted in full.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, std::function<void()> painted)
        : QObject(&window), m_painted(std::move(painted)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Children paint after their parent: the frame is whole once this event is done.
            QTimer::singleShot(0, this, m_painted);
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};
