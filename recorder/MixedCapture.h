// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CaptureDevice.h"
#include "SoundMix.h"

// The voice (the chosen input) and the computer's sound (the monitor of the default output)
// recorded together, as one device: each on a stream of its own, the voice the clock, the
// computer's sound resampled to follow it (SoundMix). The computer's side follows the default
// output to its new monitor; the voice side goes on meanwhile. A voice stream that the server
// starts late is joined in step: the computer's sound from before it opens the take, beside the
// voice's silence. Either side going away, the other goes on (SideLost; for the computer's
// side, told at the stop, as the default output may bring it back); both gone, the device
// fails. The level of each side is told as its sound comes (Filled, with its side), from the
// side's own buffers; the mix itself only comes back in the queued buffers (Data).
//
// Locks: m_emitMutex is held while the receiver is called with a message (one at a time, in
// order, whichever side's thread it is on), and before m_mutex, which guards the mix, the queue
// and the sides' state; Filled goes straight through, under neither.
class MixedCapture final : public CaptureDevice {
public:
    // Opens the voice; nullptr and error when it cannot be opened. The computer's sound joins it
    // once its stream is ready; without it to be had, the voice records alone, and that is told
    // at the stop.
    static std::unique_ptr<MixedCapture> open(CaptureSystem& system, const std::string& voiceSource,
                                              const CaptureFormat& format, CaptureCallback callback,
                                              std::string& error);
    ~MixedCapture() override;

    void addBuffer(CaptureBuffer& buffer) override;
    void start() override;
    void stop() override;
    void reset() override;
    void cutShort() override;
    void stopAsked() override;
    // Both sides are held and go on together; the computer's side, following a new output
    // meanwhile, is held as it opens.
    void pause() override;
    void resume() override;

private:
    struct Key {
        explicit Key() = default;
    };

public:
    MixedCapture(Key, CaptureSystem& system, std::string voiceSource, CaptureFormat format,
                 CaptureCallback callback, std::string& error);

private:
    // One side's stream and the buffers it fills; the buffers outlive the device.
    struct Side {
        static constexpr size_t kBuffers = 10;
        std::array<std::vector<char>, kBuffers> storage;
        std::array<CaptureBuffer, kBuffers> buffers{};
        std::unique_ptr<CaptureDevice> device;  // last: gone before its buffers
    };
    std::unique_ptr<Side> openSide(const std::string& source, CaptureSide side, uint64_t stream,
                                   std::string& error);
    void queueAll(Side& side);
    // With m_sidesMutex held: the sides' devices, the voice's first; nullptr for a side that
    // is not there. Used outside the lock only while the sides cannot be swapped.
    std::pair<CaptureDevice*, CaptureDevice*> sideDevices() const;
    void onVoice(CaptureDevice& device, const CaptureEvent& event);
    void onComputer(CaptureDevice& device, const CaptureEvent& event, uint64_t stream);
    // The default output's monitor changed: the computer's side follows it, from the watch's
    // thread.
    // afterTheVoice: waits until the voice has started (or the take ends) before opening.
    void follow(const std::string& monitor, bool afterTheVoice = true);
    // No following from here on: waits for a change under way.
    void endFollowing();
    // With m_mutex held: mixed sound into the queued buffers; full ones are handed back.
    // told: the sound is told as it is written (Filled, the computer's side, timed), for sound
    // that no side's own buffers told as the take's time.
    void append(const int16_t* samples, size_t frames, std::vector<CaptureEvent>& out,
                bool told = false);
    void handBackFront(std::vector<CaptureEvent>& out);
    void deliver(std::vector<CaptureEvent>& events);
    void relayFilled(const CaptureEvent& event, CaptureSide side, bool timed);
    // With m_mutex held: the computer's side, lost and not come back, is told.
    void tellComputerLost(std::vector<CaptureEvent>& out);
    // With m_mutex held, at the voice's first sound: the computer's sound that came before it.
    void leadWithTheComputer(std::vector<CaptureEvent>& out);

    CaptureSystem& m_system;
    const std::string m_voiceSource;
    const CaptureFormat m_format;
    CaptureCallback m_callback;

    std::mutex m_emitMutex;
    mutable std::mutex m_mutex;
    SoundMix m_mix;
    std::deque<CaptureBuffer*> m_queue;  // the receiver's buffers, in order
    std::vector<int16_t> m_scratch;
    uint64_t m_framesOut = 0;       // mixed sound handed out so far
    uint64_t m_computerStream = 0;  // which stream of the computer's side is the current one
    std::string m_computerSource;   // its monitor; empty: none
    bool m_requeueing = true;
    bool m_voiceLost = false;
    bool m_voiceBegun = false;      // its first sound is in the take
    bool m_computerOpened = false;  // its first stream is open: it began with the take
    bool m_computerLost = false;
    bool m_computerLostTold = false;
    uint64_t m_computerLostAt = 0;     // frames into the take
    std::string m_computerLostReason;  // the server's words, or ours marked for translation
    bool m_computerLostGone = false;   // its output was unplugged or switched off
    std::optional<std::chrono::steady_clock::time_point> m_computerGoneSince;
    std::atomic<bool> m_voiceIsClock = true;  // read by Filled, beside the lock

    // The sides, swapped only under m_sidesMutex (the computer's when it follows), so that
    // cutShort() and stopAsked() reach them from any thread.
    std::mutex m_sidesMutex;
    std::condition_variable_any m_sidesChanged;  // started, stopped, cut short
    std::unique_ptr<Side> m_voice;
    std::unique_ptr<Side> m_computer;
    bool m_started = false;
    bool m_stopped = false;
    bool m_paused = false;
    bool m_cutShort = false;
    // Held by pause() and resume() throughout, and by follow() while it swaps the computer's
    // side: neither then reaches a side the other is replacing, nor leaves the new one running
    // in a paused take.
    std::mutex m_holdMutex;
    // Last: gone first; its listener is follow().
    std::unique_ptr<CaptureSourceWatch> m_output;
};
