// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "CaptureDevice.h"

// The thread that delivers a device's messages, one at a time and in the order posted, so the
// receiver may do slow work (encode, write) without holding up the sound server's thread.
class CaptureNotifier {
public:
    using Deliver = std::function<void(const CaptureEvent&)>;

    explicit CaptureNotifier(Deliver deliver);
    // Delivers what is still pending, then ends the thread.
    ~CaptureNotifier();

    CaptureNotifier(const CaptureNotifier&) = delete;
    CaptureNotifier& operator=(const CaptureNotifier&) = delete;

    // Never blocks on a delivery in progress; returns the event's place in the sequence.
    uint64_t post(CaptureEvent event);
    // Returns once every event up to `sequence` has been delivered. On the notification thread
    // itself it returns at once: those events follow the one being delivered.
    void waitDelivered(uint64_t sequence);
    // Waits for everything posted so far.
    void waitIdle();

private:
    void run();

    Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::condition_variable m_delivered;
    std::deque<CaptureEvent> m_pending;
    uint64_t m_postedCount = 0;
    uint64_t m_deliveredCount = 0;
    bool m_ending = false;
    std::thread m_thread;  // last: starts once everything it uses exists
};
