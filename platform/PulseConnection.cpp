// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseConnection.h"

#include <utility>

namespace {
// Drives a PulseAudio context from a main loop thread of its own and lets other threads wait for
// its answers. create() builds the loop and the context and starts the thread; connect() adds the
// connection itself and sleeps in waitFor() until the context is ready. State, operation and timer
// callbacks wake the sleeper through signal(), and it then tests its condition again. The context,
// the handlers and the time-out flag are shared by both threads under the loop's lock.
constexpr const char* kApplicationName = "Zelmora";
}  // namespace

std::unique_ptr<PulseConnection> PulseConnection::create(std::string& error,
                                                         std::chrono::milliseconds answerTimeout) {
    auto connection = std::make_unique<PulseConnection>(Key());
    // PulseAudio counts in microseconds: 2000 ms becomes 2000000. pa_usec_t is unsigned, so the
    // time-out must not be negative.
    connection->m_answerTimeout = static_cast<pa_usec_t>(answerTimeout.count()) * PA_USEC_PER_MSEC;
    connection->m_loop = pa_threaded_mainloop_new();
    if (connection->m_loop == nullptr) {
        error = "cannot create the sound server's main loop";
        return nullptr;
    }
    // Named, like every thread of ours, so that top -H and a debugger tell them apart.
    pa_threaded_mainloop_set_name(connection->m_loop, "zelmora-pulse");
    connection->m_context =
        pa_context_new(pa_threaded_mainloop_get_api(connection->m_loop), kApplicationName);
    if (connection->m_context == nullptr) {
        error = "cannot create a sound server context";
        return nullptr;
    }
    // Set before the thread starts, so no state change can come in between. The raw pointer stays
    // good when the unique_ptr is moved, as the object itself stays where it is.
    pa_context_set_state_callback(connection->m_context, &PulseConnection::onStateChanged,
                                  connection.get());
    if (pa_threaded_mainloop_start(connection->m_loop) < 0) {
        error = "cannot start the sound server's main loop";
        return nullptr;
    }
    return connection;
}

std::unique_ptr<PulseConnection> PulseConnection::connect(std::string& error,
                                                          std::chrono::milliseconds answerTimeout) {
    std::unique_ptr<PulseConnection> connection = create(error, answerTimeout);
    if (!connection) {
        return nullptr;
    }
    // Declared after connection, so a failing return unlocks first and only then runs the
    // destructor, which must stop the loop unlocked.
    PulseLock lock(*connection);
    if (pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = "cannot connect to the sound server: " + connection->lastError();
        return nullptr;
    }
    pa_context* context = connection->m_context;
    const bool ready = connection->waitFor(
        [context] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
    if (!ready) {
        error = "cannot connect to the sound server: " + connection->lastError();
        return nullptr;
    }
    return connection;
}

PulseConnection::~PulseConnection() {
    if (m_loop == nullptr) {
        return;
    }
    {
        PulseLock lock(*this);
        if (m_context != nullptr) {
            // Cleared before the disconnect, which ends the context and would otherwise report
            // that as a failure.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
    }
    // Outside the lock's scope: stopping joins the loop's thread, which needs the lock to finish.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

bool PulseConnection::waitFor(const std::function<bool()>& done) {
    m_timedOut = false;
    pa_time_event* timer = pa_context_rttime_new(m_context, pa_rtclock_now() + m_answerTimeout,
                                                 &PulseConnection::onTimeout, this);
    while (!done() && !failed() && !m_timedOut) {
        // Gives up the lock while asleep and has it again on return. A wake-up does not say what
        // happened, hence the loop around it.
        pa_threaded_mainloop_wait(m_loop);
    }
    if (timer != nullptr) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
    }
    // Tested once more, so an answer that arrives along with the time-out still counts.
    return done();
}

bool PulseConnection::waitFor(pa_operation* operation, const std::function<bool()>& giveUp) {
    if (operation == nullptr) {
        return false;
    }
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { static_cast<PulseConnection*>(self)->signal(); },
        this);
    waitFor([operation, &giveUp] {
        return pa_operation_get_state(operation) != PA_OPERATION_RUNNING || (giveUp && giveUp());
    });
    // Read from the operation, not from waitFor's result, which is also true when giveUp ended the
    // wait.
    const bool completed = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!completed) {
        // Once cancelled, the operation no longer calls back, so the caller may let go of the data
        // it passed.
        pa_operation_cancel(operation);
    }
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return completed;
}

void PulseConnection::signal() {
    pa_threaded_mainloop_signal(m_loop, 0);
}

bool PulseConnection::failed() const {
    const pa_context_state_t state = pa_context_get_state(m_context);
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

std::string PulseConnection::lastError() const {
    // Comes first because a time-out leaves no error of its own in the context.
    if (m_timedOut) {
        return "the sound server did not answer";
    }
    return pa_strerror(pa_context_errno(m_context));
}

void PulseConnection::setFailureHandler(std::function<void()> handler) {
    m_failureHandler = std::move(handler);
}

void PulseConnection::setReadyHandler(std::function<void()> handler) {
    m_readyHandler = std::move(handler);
}

void PulseConnection::onStateChanged(pa_context* context, void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    if (connection->failed() && connection->m_failureHandler) {
        connection->m_failureHandler();
    } else if (pa_context_get_state(context) == PA_CONTEXT_READY && connection->m_readyHandler) {
        connection->m_readyHandler();
    }
    // Signalled for the states in between too; a waiter whose condition does not hold yet goes
    // back to sleep.
    connection->signal();
}

void PulseConnection::onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    connection->m_timedOut = true;
    connection->signal();
}
