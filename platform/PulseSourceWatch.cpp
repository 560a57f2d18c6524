// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSourceWatch.h"

#include <utility>

std::unique_ptr<PulseSourceWatch> PulseSourceWatch::start(CaptureSourceListener listener,
                                                          std::string& error,
                                                          std::chrono::milliseconds answerTimeout) {
    if (!listener) {
        error = "no listener for the sources";
        return nullptr;
    }
    // Nothing here waits for the server: the caller is the user-interface thread, and a server
    // that does not answer must not hold it. Connecting, subscribing and listing go on in the
    // loop's callbacks; whatever fails on the way ends the watch with Ended and its reason.
    std::unique_ptr<PulseConnection> connection = PulseConnection::create(error, answerTimeout);
    if (!connection) {
        return nullptr;
    }
    // The delivery thread starts in this constructor and sleeps until the first event is posted.
    auto watch =
        std::make_unique<PulseSourceWatch>(Key(), std::move(connection), std::move(listener));
    PulseConnection& server = *watch->m_connection;
    PulseSourceWatch* self = watch.get();
    // The loop's thread already runs. Holding its lock until the return keeps callbacks away until
    // the handlers, the timer and the connection attempt are all in place.
    PulseLock lock(server);
    server.setFailureHandler([self] { self->end(self->m_connection->lastError()); });
    server.setReadyHandler([self] { self->onReady(); });
    pa_context_set_subscribe_callback(server.context(), &PulseSourceWatch::onServerEvent, self);
    // One limit covers connecting, subscribing and listing together. waitFor() has a timer too,
    // but it is not used here.
    self->m_answerTimer = pa_context_rttime_new(
        server.context(),
        pa_rtclock_now() + static_cast<pa_usec_t>(answerTimeout.count()) * PA_USEC_PER_MSEC,
        &PulseSourceWatch::onAnswerTimeout, self);
    if (pa_context_connect(server.context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // The watch is returned even so: the caller hears of this failure through its listener, as
        // of a later one. If the failure handler has already ended the watch, this call does
        // nothing.
        self->end(server.lastError());
    }
    return watch;
}

void PulseSourceWatch::onReady() {
    // Subscribed before the listing, so that no change between the two is missed; what both
    // report is told once. The server answers the two in this order.
    pa_context* context = m_connection->context();
    pa_operation* subscribed = pa_context_subscribe(
        context, PA_SUBSCRIPTION_MASK_SOURCE,
        [](pa_context*, int success, void* self) {
            if (success == 0) {
                auto* watch = static_cast<PulseSourceWatch*>(self);
                watch->end("cannot watch the sound server's sources: " +
                           watch->m_connection->lastError());
            }
        },
        this);
    pa_operation* listed =
        pa_context_get_source_info_list(context, &PulseSourceWatch::onSourceInfo, this);
    if (subscribed == nullptr || listed == nullptr) {
        end("cannot watch the sound server's sources: " + m_connection->lastError());
    }
    for (pa_operation* operation : {subscribed, listed}) {
        if (operation != nullptr) {
            // This drops only our reference. The context keeps a running operation alive, so its
            // callback still comes.
            pa_operation_unref(operation);
        }
    }
}

void PulseSourceWatch::onAnswerTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                       void* self) {
    auto* watch = static_cast<PulseSourceWatch*>(self);
    // The timer is not freed when the listing completes. With a listing done after 200 ms and a
    // limit of 5000 ms, it fires later, finds m_listed set and does nothing.
    if (!watch->m_listed) {
        watch->end("the sound server did not answer");
    }
}

PulseSourceWatch::PulseSourceWatch(Key, std::unique_ptr<PulseConnection> connection,
                                   CaptureSourceListener listener)
    : m_connection(std::move(connection)),
      m_delivery("zelmora-sources", std::move(listener),
                 DeliveryThread<CaptureSourceEvent>::AtEnd::DropPending) {}

PulseSourceWatch::~PulseSourceWatch() {
    {
        PulseLock lock(*m_connection);
        m_connection->setFailureHandler(nullptr);
        m_connection->setReadyHandler(nullptr);
        pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
        if (m_answerTimer != nullptr) {
            pa_threaded_mainloop_get_api(m_connection->loop())->time_free(m_answerTimer);
            m_answerTimer = nullptr;
        }
        m_ended = true;
    }
    m_connection.reset();  // no server callback runs from here on, none of its answers either
    // Then m_delivery ends: it waits for a listener call in progress and drops the rest.
}

void PulseSourceWatch::onServerEvent(pa_context* context, pa_subscription_event_type_t type,
                                     uint32_t index, void* self) {
    auto* watch = static_cast<PulseSourceWatch*>(self);
    // The type packs two values into one number, what kind of object and what happened to it,
    // hence the two masks.
    if (watch->m_ended ||
        (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) {
        return;
    }
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        // A removal carries only the index, so the name and description come from m_known. An
        // index not found there was never reported as added, and its removal is not reported
        // either.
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
    // The callback runs once per source with last at zero, then a final time with it nonzero and
    // no source to read.
    if (last != 0) {
        watch->m_listed = true;  // the first listing is complete: the server answers
        return;
    }
    if (info == nullptr || watch->m_ended) {
        return;
    }
    CaptureSource source{info->name, info->description != nullptr ? info->description : info->name};
    const auto known = watch->m_known.find(info->index);
    // A source that shows up both in the listing and through an event is answered twice; the
    // second answer finds the index with the same description and posts nothing. A mere volume
    // change ends the same way.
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
    // Set before posting, so the first reason wins and callbacks still to come add no sources.
    // With two sources known, the listener gets Removed, Removed, Ended, and nothing after that.
    m_ended = true;
    for (auto& [index, source] : m_known) {
        post({CaptureSourceEvent::Kind::Removed, std::move(source), {}});
    }
    m_known.clear();
    post({CaptureSourceEvent::Kind::Ended, {}, reason});
}

void PulseSourceWatch::post(CaptureSourceEvent event) {
    m_delivery.post(std::move(event));
}
