// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureLog.h"

#include <chrono>

// Keeps a readable record of what a capture device tells its callback. The log owns the buffers
// that queue() and queueAll() lend to the device, and take() files each message as it arrives:
// filled pieces in lists of their own, other messages as entries, with the sound of returned
// buffers appended in order. The lists are guarded by one mutex and the readers return copies, so
// a test can look while the device is still running.
CaptureLog::CaptureLog() {
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        m_storage[i].resize(kBufferBytes);
        m_buffers[i].data = m_storage[i].data();
        m_buffers[i].bufferLength = kBufferBytes;
    }
}

void CaptureLog::take(CaptureDevice& device, const CaptureEvent& event) {
    CaptureLog* log = this;
    Entry entry;
    entry.message = event.message;
    entry.thread = std::this_thread::get_id();
    CaptureBuffer* buffer = nullptr;
    switch (event.message) {
        case CaptureMessage::Filled: {
            // The index is a pointer difference, so the event must carry one of this log's own
            // buffers.
            const Fill fill{static_cast<int>(event.buffer - log->m_buffers.data()), event.offset,
                            event.bytes, 0};
            const auto* sound = reinterpret_cast<const int16_t*>(event.buffer->data + fill.offset);
            std::lock_guard lock(log->m_mutex);
            log->m_filledSamples.insert(log->m_filledSamples.end(), sound, sound + fill.bytes / 2);
            log->m_fills.push_back(fill);
            // Counted under the same lock that guards the entries, so it places this piece exactly
            // between two of them.
            log->m_fills.back().entriesBefore = log->m_entries.size();
            return;
        }
        case CaptureMessage::Data:
            buffer = event.buffer;
            entry.buffer = static_cast<int>(buffer - log->m_buffers.data());
            // A buffer without the done flag counts as zero bytes, so none of its sound is added
            // below.
            entry.bytes = (buffer->flags & kCaptureBufferDone) != 0 ? buffer->bytesRecorded : 0;
            break;
        case CaptureMessage::FramesLost:
            entry.frames = event.frames;
            break;
        case CaptureMessage::Failed:
        case CaptureMessage::SideLost:
            entry.reason = event.reason;
            entry.sourceGone = event.sourceGone;
            break;
        case CaptureMessage::Open:
        case CaptureMessage::Close:
            break;
    }
    {
        std::lock_guard lock(log->m_mutex);
        if (buffer != nullptr) {
            const auto* sound = reinterpret_cast<const int16_t*>(buffer->data);
            log->m_samples.insert(log->m_samples.end(), sound, sound + entry.bytes / 2);
        }
        log->m_entries.push_back(std::move(entry));
    }
    // Outside the lock, so the delay does not hold up the readers. The entry and its samples are
    // stored before dataSeen rises, and the sound is copied before the device may write into the
    // buffer again.
    if (buffer != nullptr) {
        ++log->dataSeen;
        std::this_thread::sleep_for(std::chrono::milliseconds(log->requeueDelayMs.load()));
        if (log->requeue) {
            device.addBuffer(*buffer);
        }
    }
}

void CaptureLog::queue(CaptureDevice& device, size_t index) {
    device.addBuffer(m_buffers.at(index));
}

void CaptureLog::queueAll(CaptureDevice& device) {
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        queue(device, i);
    }
}

std::vector<CaptureLog::Entry> CaptureLog::entries() {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<CaptureLog::Fill> CaptureLog::fills() {
    std::lock_guard lock(m_mutex);
    return m_fills;
}

std::vector<int16_t> CaptureLog::filledSamples() {
    std::lock_guard lock(m_mutex);
    return m_filledSamples;
}

std::vector<int16_t> CaptureLog::samples() {
    std::lock_guard lock(m_mutex);
    return m_samples;
}

uint64_t CaptureLog::framesReceived() {
    std::lock_guard lock(m_mutex);
    // Two interleaved channels make a frame: a full buffer of 176400 bytes is 88200 samples, or
    // 44100 frames.
    return m_samples.size() / 2;
}

uint64_t CaptureLog::framesLost() {
    std::lock_guard lock(m_mutex);
    uint64_t lost = 0;
    for (const Entry& entry : m_entries) {
        lost += entry.frames;
    }
    return lost;
}
