// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminationSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace {

// The one thing a signal handler may reach: the pipes' write ends, or -1 while no object is.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_watchEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

void OnTerminationSignal(int number) {
    const int saved = errno;  // the interrupted code may be about to read it
    const auto byte = static_cast<unsigned char>(number);
    for (const int end :
         {g_writeEnd.load(std::memory_order_relaxed), g_watchEnd.load(std::memory_order_relaxed)}) {
        if (end >= 0) {
            // Non-blocking: with the pipe full, a request is pending already.
            [[maybe_unused]] const ssize_t written = write(end, &byte, 1);
        }
    }
    errno = saved;
}

}  // namespace

// Between the object and its watching thread.
struct TerminationSignals::Watch {
    std::mutex mutex;
    std::function<bool()> mayEnd;  // empty once the object has gone: the process may end
    std::chrono::milliseconds bound{};
    std::atomic<bool> heard = false;  // a signal came
};

TerminationSignals::TerminationSignals(std::function<void(int)> requested,
                                       std::function<bool()> mayEnd,
                                       std::chrono::milliseconds bound, QObject* parent)
    : QObject(parent), m_requested(std::move(requested)) {
    if (pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the signal pipe");
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    g_writeEnd.store(m_pipe[1]);
    if (mayEnd) {
        // The watching thread's end blocks; the handler's never does.
        if (pipe2(m_watchPipe.data(), O_CLOEXEC) != 0 ||
            fcntl(m_watchPipe[1], F_SETFL, O_NONBLOCK) != 0) {
            throw std::runtime_error("cannot make the signal pipe");
        }
        m_watch = std::make_shared<Watch>();
        m_watch->mayEnd = std::move(mayEnd);
        m_watch->bound = bound;
        m_watcher = std::thread([watch = m_watch, readEnd = m_watchPipe[0]] {
            pthread_setname_np(pthread_self(), "zelmora-signals");
            unsigned char byte = 0;
            ssize_t count = 0;
            do {
                count = read(readEnd, &byte, 1);
            } while (count < 0 && errno == EINTR);
            if (count != 1 || byte == 0) {  // the object went first
                close(readEnd);
                return;
            }
            // The read end stays open: a later signal's byte must find a reader.
            watch->heard = true;
            std::this_thread::sleep_for(watch->bound);
            for (;;) {
                {
                    std::lock_guard lock(watch->mutex);
                    if (!watch->mayEnd || watch->mayEnd()) {
                        _exit(0);  // as asked, with nothing of ours left open
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        g_watchEnd.store(m_watchPipe[1]);
    }
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that no other thread's read or poll fails with EINTR on our account.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &action, &m_previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    g_writeEnd.store(-1);
    g_watchEnd.store(-1);
    delete m_notifier;
    close(m_pipe[0]);
    close(m_pipe[1]);
    if (m_watcher.joinable()) {
        {
            std::lock_guard lock(m_watch->mutex);
            m_watch->mayEnd = nullptr;
        }
        const unsigned char goes = 0;
        [[maybe_unused]] const ssize_t written = write(m_watchPipe[1], &goes, 1);
        // After a signal the thread waits out its bound, past the end of whatever owns us.
        if (m_watch->heard) {
            m_watcher.detach();
        } else {
            m_watcher.join();
        }
        close(m_watchPipe[1]);
    }
}

void TerminationSignals::readPipe() {
    unsigned char bytes[16];
    int last = 0;
    for (ssize_t count = 0; (count = read(m_pipe[0], bytes, sizeof bytes)) > 0;) {
        last = bytes[count - 1];
    }
    if (last != 0) {
        m_requested(last);
    }
}

#include "moc_TerminationSignals.cpp"
