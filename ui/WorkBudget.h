// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <stop_token>

// What one piece of work on a worker thread may spend: it is exhausted once its owner asks it
// to stop, or once the thread has used its share of processor time since the budget was made.
// Processor time rather than the clock, so that a loaded machine slows the work but never
// turns a normal page away. Cheap enough to ask at every allocation; not shared by threads.
class WorkBudget {
public:
    WorkBudget(std::stop_token stop, std::chrono::nanoseconds processorTime);

    bool exhausted();

private:
    static std::chrono::nanoseconds threadTime();

    std::stop_token m_stop;
    std::chrono::nanoseconds m_end;
    // The thread's clock is a system call; the monotonic clock, read without one, says when
    // to read it again.
    std::chrono::steady_clock::time_point m_nextLook;
    bool m_exhausted = false;
};
