// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseCaptureSystem.h"

#include <pthread.h>

#include <cstdlib>
#include <sstream>
#include <utility>

#include "PulseCaptureDevice.h"
#include "PulseConnection.h"
#include "PulseDefaultOutput.h"
#include "PulseSourceWatch.h"

namespace {

// The bool behind userdata changes only when an entry arrives: the list's closing call has a
// nonzero last and a null info, so a source that isn't found leaves the caller's false standing.
void noteMonitor(pa_context*, const pa_source_info* info, int last, void* userdata) {
    if (last == 0 && info != nullptr) {
        *static_cast<bool*>(userdata) = info->monitor_of_sink != PA_INVALID_INDEX;
    }
}

// Called once per source, then once more to close the list with no info. A source without a
// description is shown under its name.
void addSource(pa_context*, const pa_source_info* info, int last, void* userdata) {
    if (last == 0 && info != nullptr) {
        static_cast<std::vector<CaptureSource>*>(userdata)->push_back(
            {info->name, info->description != nullptr ? info->description : info->name});
    }
}

}  // namespace

PulseCaptureSystem::PulseCaptureSystem(std::chrono::milliseconds answerTimeout)
    : m_answerTimeout(answerTimeout) {}

// The stop request also wakes a thread asleep in prepareReady(), since its wait takes the stop
// token. No keepReady() call means no thread and nothing to join.
PulseCaptureSystem::~PulseCaptureSystem() {
    if (m_readyThread.joinable()) {
        m_readyThread.request_stop();
        m_readyThread.join();
    }
}

std::vector<CaptureSource> PulseCaptureSystem::sources() {
    std::string error;
    std::unique_ptr<PulseConnection> connection = PulseConnection::connect(error, m_answerTimeout);
    if (!connection) {
        return {};
    }
    std::vector<CaptureSource> sources;
    // Declared after the connection, so it is released before the connection is destroyed on every
    // return.
    PulseLock lock(*connection);
    // A list cut off by a failure is dropped whole, so callers get a complete list or an empty
    // one.
    if (!connection->waitFor(
            pa_context_get_source_info_list(connection->context(), &addSource, &sources))) {
        return {};
    }
    return sources;
}

std::unique_ptr<CaptureDevice> PulseCaptureSystem::open(const std::string& sourceName,
                                                        const CaptureFormat& format,
                                                        CaptureCallback callback,
                                                        std::string& error) {
    // The callback is passed by reference and only copied by adopt(), so it is still intact for
    // the move below when nothing ready could be used.
    if (std::unique_ptr<CaptureDevice> ready = takeReady(sourceName, format, callback)) {
        return ready;
    }
    return PulseCaptureDevice::open(sourceName.empty() ? nullptr : sourceName.c_str(), format,
                                    std::move(callback), error, m_answerTimeout);
}

void PulseCaptureSystem::keepReady(const std::string& sourceName, const CaptureFormat& format) {
    std::lock_guard lock(m_readyMutex);
    // Only the newest request counts: one the thread hasn't picked up yet is overwritten.
    m_wanted = ReadyRequest{sourceName, format};
    if (!m_readyThread.joinable()) {
        m_readyThread = std::jthread([this](std::stop_token stop) { prepareReady(stop); });
    }
    m_readyChanged.notify_all();
}

void PulseCaptureSystem::prepareReady(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "zelmora-ready");
    std::unique_lock lock(m_readyMutex);
    // A stop ends the loop only when no request is pending; one already set is still handled
    // first.
    while (m_readyChanged.wait(lock, stop, [this] { return m_wanted.has_value(); })) {
        const ReadyRequest wanted = *m_wanted;
        m_wanted.reset();
        if (m_ready && m_readyFor.sourceName == wanted.sourceName &&
            m_readyFor.format == wanted.format && m_ready->waiting()) {
            m_readyChanged.notify_all();
            continue;  // the one kept is still good
        }
        // Taken out under the lock but closed after it is released, so closing doesn't hold up
        // callers of keepReady() or takeReady(). The old stream is gone before its successor
        // opens.
        std::unique_ptr<PulseCaptureDevice> replaced = std::move(m_ready);
        m_preparing = true;
        m_preparingFor = wanted.sourceName;
        lock.unlock();
        replaced.reset();
        std::unique_ptr<PulseCaptureDevice> device;
        // For a source that is no monitor, device stays null and is stored as such, so takeReady()
        // finds nothing and open() makes a new stream.
        if (isMonitor(wanted.sourceName)) {
            std::string error;
            device = PulseCaptureDevice::openWaiting(
                wanted.sourceName.empty() ? nullptr : wanted.sourceName.c_str(), wanted.format,
                error, m_answerTimeout);
        }
        lock.lock();
        m_preparing = false;
        m_readyFor = wanted;
        m_ready = std::move(device);
        m_readyChanged.notify_all();
    }
    // Declared after the lock, it would be destroyed before the lock lets go; the explicit unlock
    // lets the stream close without the mutex held.
    std::unique_ptr<PulseCaptureDevice> last = std::move(m_ready);
    lock.unlock();
}

std::unique_ptr<CaptureDevice> PulseCaptureSystem::takeReady(const std::string& sourceName,
                                                             const CaptureFormat& format,
                                                             CaptureCallback& callback) {
    std::unique_ptr<PulseCaptureDevice> device;
    {
        std::unique_lock lock(m_readyMutex);
        // One being opened for this source is worth its wait: it is ready sooner than a new one.
        m_readyChanged.wait(
            lock, [&] { return !m_preparing || m_wanted || m_preparingFor != sourceName; });
        // A pending request also means no: the thread is about to replace or recheck what is kept.
        // With "a" being opened and "b" asked for, the wait ends at once and this returns null.
        // The wait ignores the format, so a mismatch shows only here.
        if (m_preparing || m_wanted || !m_ready || m_readyFor.sourceName != sourceName ||
            m_readyFor.format != format) {
            return nullptr;
        }
        // Nothing is kept from here on until another keepReady() call.
        device = std::move(m_ready);
    }
    if (!device->adopt(callback)) {
        return nullptr;  // its stream ended meanwhile: the caller opens a new one
    }
    return device;
}

// False also stands for no connection, no answer or an unknown source, so nothing is kept ready in
// those cases.
bool PulseCaptureSystem::isMonitor(const std::string& sourceName) const {
    std::string error;
    std::unique_ptr<PulseConnection> connection = PulseConnection::connect(error, m_answerTimeout);
    if (!connection) {
        return false;
    }
    bool monitor = false;
    PulseLock lock(*connection);
    connection->waitFor(pa_context_get_source_info_by_name(
        connection->context(), sourceName.empty() ? "@DEFAULT_SOURCE@" : sourceName.c_str(),
        &noteMonitor, &monitor));
    return monitor;
}

std::unique_ptr<CaptureSourceWatch> PulseCaptureSystem::watchSources(CaptureSourceListener listener,
                                                                     std::string& error) {
    return PulseSourceWatch::start(std::move(listener), error, m_answerTimeout);
}

std::string PulseCaptureSystem::defaultOutputMonitor() {
    return PulseDefaultOutputMonitor(m_answerTimeout);
}

std::unique_ptr<CaptureSourceWatch> PulseCaptureSystem::watchDefaultOutput(
    OutputMonitorListener listener, std::string& error) {
    return PulseDefaultOutputWatch::start(std::move(listener), error, m_answerTimeout);
}

std::string PulseCaptureSystem::serverSocket() const {
    // Once this is set, the runtime folders below are not consulted, even if its first address is
    // not local. "{ab12}unix:/tmp/p tcp:host" gives "/tmp/p"; "tcp:host" gives an empty string.
    if (const char* servers = std::getenv("PULSE_SERVER"); servers != nullptr && *servers != 0) {
        std::istringstream list(servers);
        std::string address;
        list >> address;
        if (address.starts_with('{')) {  // {machine id}: a server of that machine only
            const std::size_t end = address.find('}');
            // Without a closing brace the whole address is erased, and the result is empty.
            address.erase(0, end == std::string::npos ? address.size() : end + 1);
        }
        if (address.starts_with("unix:")) {
            address.erase(0, 5);
        }
        return address.starts_with('/') ? address : std::string();
    }
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime != nullptr && *runtime) {
        return std::string(runtime) + "/native";
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        return std::string(runtime) + "/pulse/native";
    }
    return {};
}
