// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>

// Runs the user-interface thread's event loop until `done` holds or the time is up; returns
// whether it holds.
// `done` may turn on what another thread does, which no event tells: the loop wakes to look
// again every few milliseconds and sleeps in between, rather than spinning a processor that the
// sound's feed, the program's own threads and the other tests need.
template <class Done>
bool RunEventsUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(limit);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
