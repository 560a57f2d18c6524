// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseDefaultOutput.h"

#include <utility>

namespace {

// A sink's monitor is named after it, by PulseAudio and by PipeWire's PulseAudio service alike.
// Asking for the sink's own record instead would ask it for its latency too, which waits for the
// sink's next rendering, seconds away for a player with a large buffer, and holds up the whole
// server meanwhile.
std::string MonitorOf(const char* sink) {
    // A null or empty name gives an empty result, not a bare ".monitor"; "speakers" gives
    // "speakers.monitor".
    return sink != nullptr && *sink != 0 ? std::string(sink) + ".monitor" : std::string();
}

struct ServerAnswer {
    PulseConnection* connection = nullptr;
    std::string monitor;
};

void noteDefaultSink(pa_context*, const pa_server_info* info, void* userdata) {
    auto* answer = static_cast<ServerAnswer*>(userdata);
    // PulseAudio passes null when the query fails; monitor then stays empty, the same as for no
    // default output.
    if (info != nullptr) {
        answer->monitor = MonitorOf(info->default_sink_name);
    }
}

}  // namespace

// Connecting and asking each wait with a time-out of their own, so with 2000 ms the call can take
// close to 4000 ms before it gives up.
std::string PulseDefaultOutputMonitor(std::chrono::milliseconds answerTimeout) {
    std::string error;
    std::unique_ptr<PulseConnection> connection = PulseConnection::connect(error, answerTimeout);
    if (!connection) {
        return {};
    }
    ServerAnswer answer;
    answer.connection = connection.get();
    // Declared last, so it unlocks before the connection is destroyed. The callback writes to
    // answer under this same lock.
    PulseLock lock(*connection);
    if (!connection->waitFor(
            pa_context_get_server_info(connection->context(), &noteDefaultSink, &answer))) {
        return {};
    }
    return answer.monitor;
}

std::unique_ptr<PulseDefaultOutputWatch> PulseDefaultOutputWatch::start(
    OutputMonitorListener listener, std::string& error, std::chrono::milliseconds answerTimeout) {
    if (!listener) {
        error = "no listener for the default output";
        return nullptr;
    }
    std::unique_ptr<PulseConnection> connection = PulseConnection::create(error, answerTimeout);
    if (!connection) {
        return nullptr;
    }
    auto watch = std::make_unique<PulseDefaultOutputWatch>(Key(), std::move(connection),
                                                           std::move(listener));
    PulseConnection& server = *watch->m_connection;
    PulseDefaultOutputWatch* self = watch.get();
    // The loop's thread is already running, so the handlers are set with it locked out. They keep
    // a raw pointer to the watch, which the destructor takes back.
    PulseLock lock(server);
    server.setFailureHandler([self] {
        if (!self->m_ended) {
            self->m_ended = true;
            // Set before the post, so a listener that gets the empty name already finds ended()
            // true. It is atomic because ended() reads it without the lock.
            self->m_gone = true;
            self->m_delivery.post({});
        }
    });
    server.setReadyHandler([self] { self->onReady(); });
    pa_context_set_subscribe_callback(server.context(), &PulseDefaultOutputWatch::onServerEvent,
                                      self);
    // A connection that cannot even begin still yields a watch, one that has ended and tells an
    // empty name. A null return is kept for a missing listener or a failed create().
    if (pa_context_connect(server.context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        self->m_ended = true;
        self->m_gone = true;
        self->m_delivery.post({});
    }
    return watch;
}

PulseDefaultOutputWatch::PulseDefaultOutputWatch(Key, std::unique_ptr<PulseConnection> connection,
                                                 OutputMonitorListener listener)
    : m_connection(std::move(connection)),
      m_delivery("zelmora-output", std::move(listener),
                 DeliveryThread<std::string>::AtEnd::DropPending) {}

PulseDefaultOutputWatch::~PulseDefaultOutputWatch() {
    {
        // With the lock held no callback is halfway through, and none that starts later finds a
        // handler pointing here.
        PulseLock lock(*m_connection);
        m_connection->setFailureHandler(nullptr);
        m_connection->setReadyHandler(nullptr);
        pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
        m_ended = true;
    }
    // Done by hand because members go in reverse order: m_delivery would be destroyed first, while
    // the loop's thread could still post to it. After this the thread is gone.
    m_connection.reset();
}

void PulseDefaultOutputWatch::onReady() {
    // The default output changes with a server event; its sink going away changes it too, and
    // a sink's monitor is known from the sink.
    if (pa_operation* subscribed =
            pa_context_subscribe(m_connection->context(),
                                 static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                                     PA_SUBSCRIPTION_MASK_SINK),
                                 nullptr, nullptr)) {
        // Drops only our reference; the context keeps the operation going until it is answered.
        pa_operation_unref(subscribed);
    }
    // Asked after subscribing, so a change between the two brings an event and a new question
    // instead of being missed.
    ask();
}

void PulseDefaultOutputWatch::ask() {
    if (pa_operation* operation = pa_context_get_server_info(
            m_connection->context(), &PulseDefaultOutputWatch::onServerInfo, this)) {
        pa_operation_unref(operation);
    }
}

void PulseDefaultOutputWatch::onServerEvent(pa_context*, pa_subscription_event_type_t type,
                                            uint32_t, void* self) {
    auto* watch = static_cast<PulseDefaultOutputWatch*>(self);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A sink's own changes (its volume, its state) leave the default as it was.
    if (watch->m_ended ||
        (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_CHANGE)) {
        return;
    }
    // The event does not name the default output, so each one leads to a new question. A burst
    // asks several times, and tell() drops the answers that repeat.
    watch->ask();
}

void PulseDefaultOutputWatch::onServerInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* watch = static_cast<PulseDefaultOutputWatch*>(self);
    if (watch->m_ended) {
        return;
    }
    // A failed query is told as an empty name but does not end the watch: a later event asks
    // again.
    watch->tell(info != nullptr ? MonitorOf(info->default_sink_name) : std::string());
}

void PulseDefaultOutputWatch::tell(const std::string& monitor) {
    // m_told starts out empty, so m_toldOnce is what lets a first answer of "no output" through.
    // Answers a, a, b post a and b; a first empty answer is posted, a second is not.
    if (m_toldOnce && monitor == m_told) {
        return;
    }
    m_toldOnce = true;
    m_told = monitor;
    m_delivery.post(monitor);
}
