// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureDevice.h"

// The sound server's sources, monitors of its outputs included, so that what the computer
// plays can be recorded. Works on PulseAudio and on PipeWire's PulseAudio service.
class PulseCaptureSystem final : public CaptureSystem {
public:
    // answerTimeout: how long a server that stopped answering is waited for.
    explicit PulseCaptureSystem(std::chrono::milliseconds answerTimeout = std::chrono::seconds(5))
        : m_answerTimeout(answerTimeout) {}

    // Each source's description, in the server's order.
    std::vector<std::string> deviceNames() override;
    // A number picks the source it had in the last listing (one is made if there was none),
    // so a source that appears later does not shift the user's choice onto another one.
    std::unique_ptr<CaptureDevice> open(int deviceNumber, const CaptureFormat& format,
                                        CaptureCallback callback, std::string& error) override;
    std::vector<CaptureSource> sources() override;
    std::unique_ptr<CaptureDevice> openSource(const std::string& sourceName,
                                              const CaptureFormat& format, CaptureCallback callback,
                                              std::string& error) override;
    // Source events come from libpulse's subscription, on a connection of the watch's own.
    std::unique_ptr<CaptureSourceWatch> watchSources(CaptureSourceListener listener,
                                                     std::string& error) override;
    // As libpulse finds it: the first address of PULSE_SERVER when that is a local one, else
    // native in PULSE_RUNTIME_PATH or in XDG_RUNTIME_DIR's pulse folder.
    std::string serverSocket() const override;

private:
    // The server's names of the sources, in the listing's order, or empty with error set.
    std::vector<std::pair<std::string, std::string>> listSources(std::string& error) const;

    const std::chrono::milliseconds m_answerTimeout;

    std::mutex m_mutex;                      // listing and opening may run on different threads
    std::vector<std::string> m_sourceNames;  // of the last listing
};
