// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CaptureDevice.h"

struct SRC_STATE_tag;

// Two sources recorded together on two device clocks, as one sound: the voice is the clock,
// and the computer's sound follows it, resampled with a ratio that is adjusted continuously to
// keep what is queued of it near a target. Both are summed at unity; a soft knee near full scale
// keeps the sum from clipping. Interleaved 16-bit stereo (CaptureFormat) in and out. Not
// thread-safe: its owner holds one lock around every call.
class SoundMix {
public:
    // How much of the computer's sound is kept queued, ahead of the voice that it is mixed
    // with, reckoned to the moment of the mix: a delivery of each side (100 ms) and room for a
    // late one.
    static constexpr size_t kTargetFrames = CaptureFormat::kRate / 4;
    // Beyond this much the oldest is let go (the computer's sound came in a burst after a
    // freeze): the two would otherwise drift apart for minutes while the ratio catches up.
    static constexpr size_t kMostFrames = 2 * CaptureFormat::kRate;
    // Before the voice's first sound there is no freeze to recover from: the queue is the
    // computer's sound since the take began, which opens it (leadComputer) once the server
    // starts the voice's stream, up to a sink's two-second rendering late, and later on a busy
    // machine. This much of it is kept.
    static constexpr size_t kMostLeadFrames = 3 * CaptureFormat::kRate;
    // The ratio's adjustment, at most: far beyond any two sound cards' clocks, yet below
    // what an ear hears as a change of pitch.
    static constexpr double kMostCorrection = 0.002;

    // The resampler's kind: band-limited for recording; straight lines for a test of the
    // steering alone, which runs hours of sound at many times the speed.
    enum class Resampler { BandLimited, Linear };
    // error: set when the resampler cannot be made; then ok() is false.
    explicit SoundMix(std::string& error, Resampler resampler = Resampler::BandLimited);
    ~SoundMix();
    SoundMix(const SoundMix&) = delete;
    SoundMix& operator=(const SoundMix&) = delete;
    bool ok() const { return m_resampler != nullptr; }

    // The computer's sound, as it comes, `now` seconds on a steady clock (the same for every
    // call). The first after a (re)start is put kTargetFrames behind, with silence before it.
    void addComputer(const int16_t* samples, size_t frames, double now);
    // The computer's stream ended or another follows: what is queued still plays, then
    // silence, until the next sound starts it again.
    void restartComputer();
    // The voice lost `frames` in a gap: as much of the computer's sound, made meanwhile, is let
    // go with it, so that the two stay in step.
    void skipComputer(uint64_t frames);
    // `frames` of the voice, mixed with what the computer's clock made meanwhile, into `out`
    // (which may be `voice`).
    void mix(const int16_t* voice, size_t frames, int16_t* out, double now);
    // The computer's sound alone, when the voice has gone: it is the clock now. What was
    // queued of it comes first.
    void computerAlone(const int16_t* samples, size_t frames, std::vector<int16_t>& out);
    // What is queued of the computer's sound, alone, into `out`: at the stop it is the sound the
    // computer made in the last moments before it, which the voice's clock has not reached.
    void drainComputer(std::vector<int16_t>& out);
    // What is queued of the computer's sound beyond the target, alone, into `out`: at the
    // voice's first sound, what the computer made before the server started the voice's stream
    // (which it may do seconds late), so that the take opens with it and the two then play in
    // step. Played at the ratio as it stands, unsteered: it is no excess to steer away.
    void leadComputer(std::vector<int16_t>& out);

    // Frames of the computer's sound queued now: taken in and not yet played, whether they wait
    // here or inside the resampler.
    size_t queuedFrames() const;
    // Output frames per computer frame, as last used.
    double ratio() const { return m_ratio; }
    // Frames of the computer's sound that were missing while it ran (silence instead), and
    // those let go when it came in a burst.
    uint64_t missingFrames() const { return m_missing; }
    uint64_t droppedFrames() const { return m_dropped; }

    // The soft knee: unity up to kKnee of full scale, then bending towards full scale, which
    // it never reaches.
    static float limit(float sample);
    static constexpr float kKnee = 0.891f;  // -1 dBFS

private:
    void steer(size_t frames, double now);
    // Resamples up to `frames` of the computer's sound into m_resampled; returns how many came.
    size_t resample(size_t frames);
    // The first `frames` of m_resampled, alone (limited, as the mix is), after what `out` holds.
    void appendResampled(size_t frames, std::vector<int16_t>& out) const;
    void compact();
    size_t fifoFrames() const { return (m_fifo.size() - m_head) / CaptureFormat::kChannels; }

    SRC_STATE_tag* m_resampler = nullptr;
    std::vector<float> m_fifo;  // the computer's sound, interleaved, from m_head on
    size_t m_head = 0;
    std::vector<float> m_resampled;
    bool m_running = false;  // started: the computer's sound plays, or is missing
    bool m_mixed = false;    // the voice's first sound has been mixed
    double m_ratio = 1.0;
    // The computer's sound taken in, and how far the output has played through it, in its
    // frames: the resampler takes in more than it plays at once, so the queue is their
    // difference, not what waits here.
    double m_takenIn = 0;
    double m_played = 0;
    double m_lastRatio = 1.0;
    // When the computer's sound last came: its clock has run on since, by what it will bring
    // next, so the queue is judged as it stands now, not as it stood then.
    double m_computerAt = 0;
    double m_filteredQueue = kTargetFrames;
    uint64_t m_missing = 0;
    uint64_t m_dropped = 0;
};
