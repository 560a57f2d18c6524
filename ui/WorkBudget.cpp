// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkBudget.h"

#include <ctime>

namespace {
constexpr std::chrono::milliseconds kLookInterval{2};
}

// Must be built on the thread that does the work, since threadTime reads the calling thread's
// clock.
WorkBudget::WorkBudget(std::stop_token stop, std::chrono::nanoseconds processorTime)
    : m_stop(std::move(stop)),
      m_end(threadTime() + processorTime),
      m_nextLook(std::chrono::steady_clock::now() + kLookInterval) {}

bool WorkBudget::exhausted() {
    // A stop request is seen at every call, and exhaustion is final.
    if (m_exhausted || m_stop.stop_requested())
        return m_exhausted = true;
    const auto now = std::chrono::steady_clock::now();
    // Processor time may thus overrun by about 2 ms before it is noticed.
    if (now < m_nextLook)
        return false;
    m_nextLook = now + kLookInterval;
    return m_exhausted = threadTime() >= m_end;
}

std::chrono::nanoseconds WorkBudget::threadTime() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}
