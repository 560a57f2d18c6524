// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CaptureDevice.h"

// What a device told its callback, kept the way a recorder would: three one-second buffers,
// queued again as they come back while `requeue` holds.
class CaptureLog {
public:
    struct Entry {
        CaptureMessage message = CaptureMessage::Open;
        int buffer = -1;  // Data: which of the three
        uint32_t bytes = 0;
        uint64_t frames = 0;
        std::string reason;
        bool sourceGone = false;  // Failed
        std::thread::id thread;
    };

    // A Filled message, kept apart from the entries: where the sound landed, and after how many
    // entries it came.
    struct Fill {
        int buffer = -1;
        uint32_t offset = 0;
        uint32_t bytes = 0;
        size_t entriesBefore = 0;
    };

    static constexpr uint32_t kBufferBytes = 176400;

    CaptureLog();
    // The callback to open a device with; the log must outlive the device.
    CaptureCallback callback() {
        return [this](CaptureDevice& device, const CaptureEvent& event) { take(device, event); };
    }

    void queue(CaptureDevice& device, size_t index);
    void queueAll(CaptureDevice& device);
    std::vector<Entry> entries();
    std::vector<Fill> fills();
    std::vector<int16_t> filledSamples();  // every Filled's sound, read as it was told
    std::vector<int16_t> samples();        // every Data's sound, in order
    uint64_t framesReceived();
    uint64_t framesLost();

    std::atomic<bool> requeue{true};
    // How long the callback takes over a buffer before it queues it again, as a slow encoder
    // would; dataSeen counts the Data messages as they begin.
    std::atomic<int> requeueDelayMs{0};
    std::atomic<int> dataSeen{0};

private:
    void take(CaptureDevice& device, const CaptureEvent& event);

    std::array<std::vector<char>, 3> m_storage;
    std::array<CaptureBuffer, 3> m_buffers;
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::vector<Fill> m_fills;
    std::vector<int16_t> m_filledSamples;
    std::vector<int16_t> m_samples;
};
