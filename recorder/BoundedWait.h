#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Waits on `condition` until notified or `limit` has passed. The limit is measured on the
// system clock: the steady-clock wait (pthread_cond_clockwait) is unknown to GCC 12's
// ThreadSanitizer, which then reports false races on what the lock guards. A jump of the clock
// only shortens or lengthens one bounded wait.
inline void WaitAtMost(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                       std::chrono::microseconds limit) {
    condition.wait_until(lock, std::chrono::system_clock::now() + limit);
}
