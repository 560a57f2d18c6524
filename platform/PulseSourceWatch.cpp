// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSourceWatch.h"

#include <pthread.h>

#include <utility>

std::unique_ptr<PulseSourceWatch> PulseSourceWatch::start(CaptureSourceListener listener,
                                                          std::string& error,
                                                          std::chrono::milliseconds answerTimeout) {
    if (!listener) {
        error = "no listener for the sources";
        return nullptr;
    }
    std::unique_ptr<PulseConnection> connection = PulseConnection::connect(error, answerTimeout);
    if (!connection) {
        return nullptr;
    }
    auto watch =
        std::make_unique<PulseSourceWatch>(Key(), std::move(connection), std::move(listener));
    PulseConnection& server = *watch->m_connection;
    PulseSourceWatch* self = watch.get();
    bool watching = false;
    {
        PulseLock lock(server);
        server.setFailureHandler([self] { self->end(self->m_connection->lastError()); });
        pa_context_set_subscribe_callback(server.context(), &PulseSourceWatch::onServerEvent, self);
        // Subscribed before the listing, so that no change between the two is missed; what
        // both report is told once.
        watching = server.waitFor(pa_context_subscribe(
                       server.context(), PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr)) &&
                   server.waitFor(pa_context_get_source_info_list(
                       server.context(), &PulseSourceWatch::onSourceInfo, self));
        if (!watching) {
            error = "cannot watch the sound server's sources: " + server.lastError();
        }
    }
    if (!watching) {
        return nullptr;  // closed without the loop's lock
    }
    return watch;
}

PulseSourceWatch::PulseSourceWatch(Key, std::unique_ptr<PulseConnection> connection,
                                   CaptureSourceListener listener)
    : m_connection(std::move(connection)),
      m_listener(std::move(listener)),
      m_thread([this] { run(); }) {}

PulseSourceWatch::~PulseSourceWatch() {
    {
        PulseLock lock(*m_connection);
        m_connection->setFailureHandler(nullptr);
        pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
        m_ended = true;
    }
    m_connection.reset();  // no server callback runs from here on, none of its answers either
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.clear();
    }
    m_posted.notify_one();
    m_thread.join();
}

void PulseSourceWatch::onServerEvent(pa_context* context, pa_subscription_event_type_t type,
                                     uint32_t index, void* self) {
    auto* watch = static_cast<PulseSourceWatch*>(self);
    if (watch->m_ended ||
        (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) {
        return;
    }
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        const auto known = watch->m_known.find(index);
        if (known != watch->m_known.end()) {
            watch->post({CaptureSourceEvent::Kind::Removed, std::move(known->second), {}});
            watch->m_known.erase(known);
        }
        return;
    }
    // New or changed: what changed shows in its description, if at all (volume, state, ports
    // change too). A source gone before the answer is answered by nothing.
    if (pa_operation* operation = pa_context_get_source_info_by_index(
            context, index, &PulseSourceWatch::onSourceInfo, watch)) {
        pa_operation_unref(operation);
    }
}

void PulseSourceWatch::onSourceInfo(pa_context*, const pa_source_info* info, int last, void* self) {
    auto* watch = static_cast<PulseSourceWatch*>(self);
    if (last != 0 || info == nullptr || watch->m_ended) {
        return;
    }
    CaptureSource source{info->name, info->description != nullptr ? info->description : info->name};
    const auto known = watch->m_known.find(info->index);
    if (known == watch->m_known.end()) {
        watch->post({CaptureSourceEvent::Kind::Added, source, {}});
        watch->m_known.emplace(info->index, std::move(source));
    } else if (known->second.description != source.description) {
        known->second = source;
        watch->post({CaptureSourceEvent::Kind::Changed, std::move(source), {}});
    }
}

void PulseSourceWatch::end(const std::string& reason) {
    if (m_ended) {
        return;
    }
    m_ended = true;
    for (auto& [index, source] : m_known) {
        post({CaptureSourceEvent::Kind::Removed, std::move(source), {}});
    }
    m_known.clear();
    post({CaptureSourceEvent::Kind::Ended, {}, reason});
}

void PulseSourceWatch::post(CaptureSourceEvent event) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(event));
    }
    m_posted.notify_one();
}

void PulseSourceWatch::run() {
    pthread_setname_np(pthread_self(), "zelmora-sources");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
        if (m_stopping) {
            return;
        }
        CaptureSourceEvent event = std::move(m_pending.front());
        m_pending.pop_front();
        lock.unlock();
        m_listener(event);
        lock.lock();
    }
}
