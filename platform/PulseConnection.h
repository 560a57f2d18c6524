// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "AnswerTimeout.h"

// A connection to the sound server with a threaded main loop of its own. Everything that
// touches the context or its streams runs with the loop locked (PulseLock); the server's
// callbacks run on the loop's thread with the lock already held.
class PulseConnection {
public:
    // Connected and ready, or nullptr with the reason in error.
    static std::unique_ptr<PulseConnection> connect(
        std::string& error, std::chrono::milliseconds answerTimeout = kAnswerTimeout);
    // The loop running and the context made, not yet connected: for a caller that connects
    // without waiting (pa_context_connect with the loop locked, then the ready handler).
    // nullptr with the reason in error.
    static std::unique_ptr<PulseConnection> create(
        std::string& error, std::chrono::milliseconds answerTimeout = kAnswerTimeout);
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }

    // With the loop locked, not on its thread: waits until done() holds, the connection fails
    // or the answer time-out passes (a server that stopped answering). Returns done().
    bool waitFor(const std::function<bool()>& done);
    // The same for a server operation, which it releases; it is cancelled if giveUp, when
    // given, holds first (checked whenever the loop is signalled). Returns whether it completed.
    bool waitFor(pa_operation* operation, const std::function<bool()>& giveUp = {});
    // Wakes waitFor; for the callbacks of whoever waits.
    void signal();

    bool failed() const;
    std::string lastError() const;
    // Called on the loop's thread, with the lock held, when the connection fails or ends.
    void setFailureHandler(std::function<void()> handler);
    // Likewise, when the connection has become ready.
    void setReadyHandler(std::function<void()> handler);

private:
    struct Key {  // only connect() and create() make connections
        explicit Key() = default;
    };

public:
    explicit PulseConnection(Key) {}

private:
    static void onStateChanged(pa_context* context, void* self);
    static void onTimeout(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                          void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::function<void()> m_failureHandler;
    std::function<void()> m_readyHandler;
    bool m_timedOut = false;
    pa_usec_t m_answerTimeout = 0;
};

// Holds the main loop's lock for a scope.
class PulseLock {
public:
    explicit PulseLock(const PulseConnection& connection) : m_loop(connection.loop()) {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~PulseLock() { pa_threaded_mainloop_unlock(m_loop); }

    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};
