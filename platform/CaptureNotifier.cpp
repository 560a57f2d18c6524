// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureNotifier.h"

#include <pthread.h>

#include <utility>

// One thread takes events off a queue that others fill. The two counters turn waiting into
// arithmetic: after three posts and two deliveries, waitDelivered(3) sleeps until m_deliveredCount
// reaches 3. The mutex guards the queue, both counters and m_ending.
CaptureNotifier::CaptureNotifier(Deliver deliver)
    : m_deliver(std::move(deliver)), m_thread([this] { run(); }) {}

CaptureNotifier::~CaptureNotifier() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_posted.notify_one();
    m_thread.join();
}

uint64_t CaptureNotifier::post(CaptureEvent event) {
    uint64_t sequence = 0;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(event));
        sequence = ++m_postedCount;
    }
    m_posted.notify_one();
    return sequence;
}

void CaptureNotifier::waitDelivered(uint64_t sequence) {
    // Waiting here would deadlock: the count rises only after the running callback returns.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        return;
    }
    std::unique_lock lock(m_mutex);
    m_delivered.wait(lock, [&] { return m_deliveredCount >= sequence; });
}

void CaptureNotifier::waitIdle() {
    uint64_t sequence = 0;
    {
        std::lock_guard lock(m_mutex);
        // Later posts don't prolong the wait, as the target is fixed here.
        sequence = m_postedCount;
    }
    waitDelivered(sequence);
}

void CaptureNotifier::run() {
    pthread_setname_np(pthread_self(), "zelmora-capture");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [&] { return m_ending || !m_pending.empty(); });
        if (m_pending.empty()) {
            return;  // ending, and everything has been delivered
        }
        CaptureEvent event = std::move(m_pending.front());
        m_pending.pop_front();
        // Unlocked, so the callback itself may call post() without deadlocking on m_mutex.
        lock.unlock();
        m_deliver(event);
        lock.lock();
        ++m_deliveredCount;
        // Wakes all waiters, since each may wait for a different sequence.
        m_delivered.notify_all();
    }
}
