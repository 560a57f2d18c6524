// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

// Calls handed from any thread to the thread the box lives on (the user-interface thread), run
// there one at a time, in the order posted; those not yet run when the box goes are dropped.
// Each call, with the values it carries, goes through the box's own lock, and the queued
// invocation carries nothing but the box: Qt's event-queue locks are invisible to
// ThreadSanitizer, so data handed over inside an invocation would look like a race.
class PostBox final : public QObject {
    Q_OBJECT

public:
    explicit PostBox(QObject* parent = nullptr) : QObject(parent) {}

    void post(std::function<void()> call);

private:
    // Without the lock: a call may post again, or join a worker that is posting.
    Q_INVOKABLE void drain();

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};
