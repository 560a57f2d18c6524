// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "AnswerTimeout.h"
#include "CaptureDevice.h"

class PulseCaptureDevice;

// The sound server's sources, monitors of its outputs included, so that what the computer
// plays can be recorded. Works on PulseAudio and on PipeWire's PulseAudio service.
class PulseCaptureSystem final : public CaptureSystem {
public:
    // answerTimeout: how long a server that stopped answering is waited for.
    explicit PulseCaptureSystem(std::chrono::milliseconds answerTimeout = kAnswerTimeout);
    // Ends the stream kept ready; waits for one being opened.
    ~PulseCaptureSystem() override;

    std::vector<CaptureSource> sources() override;
    // A named source is recorded for as long as the stream lasts, never swapped for another;
    // the default source may follow the server's default.
    std::unique_ptr<CaptureDevice> open(const std::string& sourceName, const CaptureFormat& format,
                                        CaptureCallback callback, std::string& error) override;
    // Source events come from libpulse's subscription, on a connection of the watch's own.
    std::unique_ptr<CaptureSourceWatch> watchSources(CaptureSourceListener listener,
                                                     std::string& error) override;
    // As libpulse finds it: the first address of PULSE_SERVER when that is a local one, else
    // native in PULSE_RUNTIME_PATH or in XDG_RUNTIME_DIR's pulse folder.
    std::string serverSocket() const override;
    std::string defaultOutputMonitor() override;
    // The default sink's monitor, on a connection of the watch's own.
    std::unique_ptr<CaptureSourceWatch> watchDefaultOutput(OutputMonitorListener listener,
                                                           std::string& error) override;
    // A monitor is kept ready by a corked stream of its own, opened on a thread of the system's:
    // it keeps the sink rendering no further ahead than a fragment, so a stream that records
    // from it misses nothing of what plays after the Record press; otherwise a sink fed by a
    // player with the server's default buffer renders two seconds at a time, and a stream that
    // joins gets nothing of what was rendered before it. A corked stream takes in no sound and
    // lets the sink sleep when nothing plays. Other sources deliver what they capture from the
    // moment a stream joins, and are not kept open.
    void keepReady(const std::string& sourceName, const CaptureFormat& format) override;

private:
    struct ReadyRequest {
        std::string sourceName;
        CaptureFormat format;
    };
    void prepareReady(std::stop_token stop);
    // The stream kept ready for the source, given its receiver; nullptr when there is none.
    std::unique_ptr<CaptureDevice> takeReady(const std::string& sourceName,
                                             const CaptureFormat& format,
                                             CaptureCallback& callback);
    bool isMonitor(const std::string& sourceName) const;

    const std::chrono::milliseconds m_answerTimeout;

    std::mutex m_readyMutex;
    std::condition_variable_any m_readyChanged;
    std::optional<ReadyRequest> m_wanted;  // not yet handled by the thread
    bool m_preparing = false;              // the thread is opening a stream for m_preparingFor
    std::string m_preparingFor;
    ReadyRequest m_readyFor;
    std::unique_ptr<PulseCaptureDevice> m_ready;
    std::jthread m_readyThread;  // last: ends before what it uses
};
