// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace {

// The one thing a signal handler may reach: the pipe's write end, or -1 while no object is.
std::atomic<int> g_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

void OnTerminationSignal(int number) {
    const int saved = errno;  // the interrupted code may be about to read it
    const int end = g_writeEnd.load(std::memory_order_relaxed);
    if (end >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // Non-blocking: with the pipe full, a request is pending already.
        [[maybe_unused]] const ssize_t written = write(end, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> requested, QObject* parent)
    : QObject(parent), m_requested(std::move(requested)) {
    if (pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the signal pipe");
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    g_writeEnd.store(m_pipe[1]);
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
    delete m_notifier;
    close(m_pipe[0]);
    close(m_pipe[1]);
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
