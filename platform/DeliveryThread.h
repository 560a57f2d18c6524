// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// A thread of its own that delivers events one at a time, in the order posted, so that the
// poster (a sound server's thread) never waits for the receiver's work and the receiver may take
// its time. Events travel as values, under the queue's lock.
template <class Event>
class DeliveryThread {
public:
    using Deliver = std::function<void(const Event&)>;
    // What becomes of the events not yet delivered when the thread ends.
    enum class AtEnd { DeliverPending, DropPending };

    // threadName: at most 15 characters, for top -H and a debugger.
    DeliveryThread(const char* threadName, Deliver deliver, AtEnd atEnd)
        : m_threadName(threadName),
          m_deliver(std::move(deliver)),
          m_atEnd(atEnd),
          m_thread([this] { run(); }) {}
    // Waits for a delivery in progress, delivers or drops what is still pending as chosen, then
    // ends the thread: no delivery begins after it returns.
    ~DeliveryThread() {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
            if (m_atEnd == AtEnd::DropPending) {
                m_pending.clear();
            }
        }
        m_posted.notify_one();
        m_thread.join();
    }

    DeliveryThread(const DeliveryThread&) = delete;
    DeliveryThread& operator=(const DeliveryThread&) = delete;

    // From any thread; never blocks on a delivery in progress. Returns the event's place in the
    // sequence.
    uint64_t post(Event event) {
        uint64_t sequence = 0;
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(std::move(event));
            sequence = ++m_postedCount;
        }
        m_posted.notify_one();
        return sequence;
    }

    // Returns once every event up to `sequence` has been delivered. On the delivery thread
    // itself it returns at once: those events follow the one being delivered.
    void waitDelivered(uint64_t sequence) {
        if (std::this_thread::get_id() == m_thread.get_id()) {
            return;
        }
        std::unique_lock lock(m_mutex);
        m_delivered.wait(lock, [&] { return m_deliveredCount >= sequence; });
    }

    // Waits for everything posted so far.
    void waitIdle() {
        uint64_t sequence = 0;
        {
            std::lock_guard lock(m_mutex);
            sequence = m_postedCount;
        }
        waitDelivered(sequence);
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), m_threadName);
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_posted.wait(lock, [&] { return m_ending || !m_pending.empty(); });
            if (m_pending.empty()) {
                return;  // ending, and nothing is left to deliver
            }
            Event event = std::move(m_pending.front());
            m_pending.pop_front();
            lock.unlock();
            m_deliver(event);
            lock.lock();
            ++m_deliveredCount;
            m_delivered.notify_all();
        }
    }

    const char* const m_threadName;
    const Deliver m_deliver;
    const AtEnd m_atEnd;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::condition_variable m_delivered;
    std::deque<Event> m_pending;
    uint64_t m_postedCount = 0;
    uint64_t m_deliveredCount = 0;
    bool m_ending = false;
    std::thread m_thread;  // last: starts once everything it uses exists
};
