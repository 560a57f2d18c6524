// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "CaptureDevice.h"
#include "DeliveryThread.h"
#include "PulseConnection.h"

// The monitor of the server's default output (sink), asked once: empty when there is none or
// the server does not answer. Only the server's own record is asked for, never the sink's.
std::string PulseDefaultOutputMonitor(std::chrono::milliseconds answerTimeout = kAnswerTimeout);

// Follows the server's default output on a connection of its own: its monitor's name once the
// server answers, then each time the default output changes (a server change event), or its
// sink goes and another takes its place. Starting waits for nothing; the loop's thread only asks
// and compares, a thread of the watch's own tells the listener. The server going away is told as
// an empty name, and ends the watch (ended()).
class PulseDefaultOutputWatch final : public CaptureSourceWatch {
public:
    static std::unique_ptr<PulseDefaultOutputWatch> start(
        OutputMonitorListener listener, std::string& error,
        std::chrono::milliseconds answerTimeout = kAnswerTimeout);
    ~PulseDefaultOutputWatch() override;
    bool ended() const override { return m_gone; }

private:
    struct Key {  // only start() makes watches
        explicit Key() = default;
    };

public:
    PulseDefaultOutputWatch(Key, std::unique_ptr<PulseConnection> connection,
                            OutputMonitorListener listener);

private:
    static void onServerEvent(pa_context* context, pa_subscription_event_type_t type,
                              uint32_t index, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    void onReady();
    void ask();
    void tell(const std::string& monitor);

    std::unique_ptr<PulseConnection> m_connection;
    std::string m_told;  // the loop's lock
    bool m_toldOnce = false;
    bool m_ended = false;
    std::atomic<bool> m_gone = false;        // ended by the server, not by the destructor
    DeliveryThread<std::string> m_delivery;  // last: ends first
};
