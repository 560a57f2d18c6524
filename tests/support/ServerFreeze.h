// SPDX-License-Identifier: GPL-3.0-or-later
// A sound server frozen for a while, and what the window's event loop did meanwhile: the window
// tests that freeze the server share them.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include "PulseServer.h"

// The private server frozen by the test support's guard for `length`, from a thread of its own,
// so that it thaws on time even while this thread is held; earlier if the object ends first.
class FreezeFor {
public:
    explicit FreezeFor(std::chrono::milliseconds length) {
        std::promise<bool> told;
        m_frozen = told.get_future();
        m_thread = std::jthread([length, told = std::move(told)](std::stop_token stop) mutable {
            const FrozenPulseServer server;
            told.set_value(server.frozen());
            std::mutex mutex;
            std::condition_variable_any ended;
            std::unique_lock lock(mutex);
            ended.wait_for(lock, stop, length, [] { return false; });
        });
    }
    // Once the server is frozen: false if there was none to freeze.
    bool frozen() { return m_frozen.get(); }

private:
    std::future<bool> m_frozen;
    std::jthread m_thread;
};

// The longest the user-interface thread went without serving a 20 ms timer while it lives.
class EventLoopGaps {
public:
    EventLoopGaps() {
        m_since.start();
        m_tick.callOnTimeout([this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_tick.start(20);
    }
    double longestSeconds() const { return std::max(m_longest, m_since.elapsed()) / 1000.0; }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
