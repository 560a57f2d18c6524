// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "CaptureSources.h"
#include "DeliveryThread.h"
#include "PulseConnection.h"

// The server's source events on a connection of their own. Starting waits for nothing: the
// connection, the subscription and the first listing go on in the loop's callbacks, and a server
// that cannot be reached, or does not answer within the answer time-out, ends the watch. The
// loop's thread only compares what the server says with the sources it knows (under the loop's
// lock) and posts events; a thread of the watch's own delivers them.
class PulseSourceWatch final : public CaptureSourceWatch {
public:
    static std::unique_ptr<PulseSourceWatch> start(
        CaptureSourceListener listener, std::string& error,
        std::chrono::milliseconds answerTimeout = kAnswerTimeout);
    ~PulseSourceWatch() override;

private:
    struct Key {  // only start() makes watches
        explicit Key() = default;
    };

public:
    PulseSourceWatch(Key, std::unique_ptr<PulseConnection> connection,
                     CaptureSourceListener listener);

private:
    static void onServerEvent(pa_context* context, pa_subscription_event_type_t type,
                              uint32_t index, void* self);
    static void onSourceInfo(pa_context* context, const pa_source_info* info, int last, void* self);
    static void onAnswerTimeout(pa_mainloop_api* api, pa_time_event* event,
                                const struct timeval* tv, void* self);
    void onReady();
    void end(const std::string& reason);
    void post(CaptureSourceEvent event);

    std::unique_ptr<PulseConnection> m_connection;
    std::map<uint32_t, CaptureSource> m_known;  // by the server's index; the loop's lock
    pa_time_event* m_answerTimer = nullptr;     // until the first listing, then idle
    bool m_listed = false;
    bool m_ended = false;

    // Last: starts once everything it uses exists, ends before it goes. Events not yet
    // delivered when the watch ends are dropped.
    DeliveryThread<CaptureSourceEvent> m_delivery;
};
