// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundMix.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kChannels = CaptureFormat::kChannels;
constexpr double kRate = CaptureFormat::kRate;
// The queue is judged over about two seconds, so that the sawtooth of deliveries (each side
// comes in fragments, at its own moments) does not wobble the pitch; the ratio then takes
// about 20 s to bring the queue back to its target, and two clocks 300 ppm apart settle a few
// milliseconds from it.
constexpr double kQueueSmoothingSeconds = 2.0;
constexpr double kSteeringSeconds = 20.0;
constexpr float kScale = 32768.0f;
// The largest sample the mix writes: full scale, which the meter shows as clipping, is never
// reached.
constexpr float kHighest = 32766.0f;

}  // namespace

SoundMix::SoundMix(std::string& error, Resampler resampler) {
    int failure = 0;
    // The fastest of libsamplerate's band-limited converters: some 97 dB of signal to noise,
    // as much as 16-bit sound holds, at about half the encoder's cost.
    m_resampler = src_new(resampler == Resampler::Linear ? SRC_LINEAR : SRC_SINC_FASTEST, kChannels,
                          &failure);
    if (m_resampler == nullptr) {
        error = std::string("cannot make the resampler: ") + src_strerror(failure);
    }
}

SoundMix::~SoundMix() {
    if (m_resampler != nullptr) {
        src_delete(m_resampler);
    }
}

float SoundMix::limit(float sample) {
    const float magnitude = std::fabs(sample);
    if (magnitude <= kKnee) {
        return sample;
    }
    const float room = 1.0f - kKnee;
    const float bent = kKnee + room * std::tanh((magnitude - kKnee) / room);
    return std::copysign(bent, sample);
}

void SoundMix::addComputer(const int16_t* samples, size_t frames, double now) {
    m_computerAt = now;
    if (!m_running) {
        // Started (again): this sound ends kTargetFrames from now, the voice's clock ahead of
        // it by that much, as it will be kept.
        m_running = true;
        const size_t queued = queuedFrames() + frames;
        if (queued < kTargetFrames) {
            m_fifo.insert(m_fifo.end(), (kTargetFrames - queued) * kChannels, 0.0f);
            m_takenIn += static_cast<double>(kTargetFrames - queued);
        }
        m_filteredQueue = kTargetFrames;
    }
    const size_t count = frames * kChannels;
    const size_t at = m_fifo.size();
    m_fifo.resize(at + count);
    for (size_t i = 0; i < count; ++i) {
        m_fifo[at + i] = static_cast<float>(samples[i]) / kScale;
    }
    m_takenIn += static_cast<double>(frames);
    if (const size_t queued = queuedFrames(); queued > (m_mixed ? kMostFrames : kMostLeadFrames)) {
        const size_t excess = std::min(queued - kTargetFrames, fifoFrames());
        m_head += excess * kChannels;
        m_played += static_cast<double>(excess);
        m_dropped += excess;
        m_filteredQueue = kTargetFrames;
    }
    compact();
}

size_t SoundMix::queuedFrames() const {
    return m_takenIn > m_played ? static_cast<size_t>(m_takenIn - m_played) : 0;
}

void SoundMix::restartComputer() {
    m_running = false;
}

void SoundMix::skipComputer(uint64_t frames) {
    const size_t skipped = std::min<size_t>(frames, fifoFrames());
    m_head += skipped * kChannels;
    m_played += static_cast<double>(skipped);
    compact();
}

void SoundMix::steer(size_t frames, double now) {
    const double weight = std::min(1.0, frames / (kQueueSmoothingSeconds * kRate));
    // What the computer's clock made since its last sound is on its way: counted now, the queue
    // is judged the same whatever the moment of its deliveries against the voice's.
    const double since = std::clamp(now - m_computerAt, 0.0, 0.5);
    const double queue = static_cast<double>(queuedFrames()) + since * kRate;
    m_filteredQueue += weight * (queue - m_filteredQueue);
    const double excess = (m_filteredQueue - kTargetFrames) / kRate;  // seconds
    const double correction =
        std::clamp(excess / kSteeringSeconds, -kMostCorrection, kMostCorrection);
    // More queued than wanted: take the computer's sound in faster, fewer output frames each.
    m_ratio = 1.0 / (1.0 + correction);
}

size_t SoundMix::resample(size_t frames) {
    m_resampled.assign(frames * kChannels, 0.0f);
    size_t made = 0;
    while (made < frames) {
        SRC_DATA data{};
        data.data_in = m_fifo.data() + m_head;
        data.input_frames = static_cast<long>(fifoFrames());
        data.data_out = m_resampled.data() + made * kChannels;
        data.output_frames = static_cast<long>(frames - made);
        data.src_ratio = m_ratio;
        if (src_process(m_resampler, &data) != 0) {
            break;
        }
        m_head += static_cast<size_t>(data.input_frames_used) * kChannels;
        made += static_cast<size_t>(data.output_frames_gen);
        // The resampler moves from the last ratio to this one over what it makes: on average,
        // halfway.
        m_played += data.output_frames_gen * (1 / m_ratio + 1 / m_lastRatio) / 2;
        m_lastRatio = m_ratio;
        if (data.output_frames_gen == 0) {
            break;  // nothing left to take in
        }
    }
    if (made < frames && fifoFrames() == 0) {
        m_played = m_takenIn;  // all of it played: the resampler is empty
    }
    compact();
    return made;
}

void SoundMix::compact() {
    if (m_head > 0 && m_head >= m_fifo.size() / 2) {
        m_fifo.erase(m_fifo.begin(), m_fifo.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

void SoundMix::mix(const int16_t* voice, size_t frames, int16_t* out, double now) {
    m_mixed = true;
    size_t made = 0;
    if (m_running || queuedFrames() > 0) {
        steer(frames, now);
        made = resample(frames);
        if (m_running && made < frames) {
            m_missing += frames - made;
        }
    }
    const size_t count = frames * kChannels;
    for (size_t i = 0; i < count; ++i) {
        const float computer = i < made * kChannels ? m_resampled[i] : 0.0f;
        const float sum = limit(static_cast<float>(voice[i]) / kScale + computer) * kScale;
        out[i] = static_cast<int16_t>(
            std::clamp(std::lrint(sum), -static_cast<long>(kHighest), static_cast<long>(kHighest)));
    }
}

void SoundMix::computerAlone(const int16_t* samples, size_t frames, std::vector<int16_t>& out) {
    // What is queued and what the resampler holds come out first, in order, then this.
    drainComputer(out);
    out.insert(out.end(), samples, samples + frames * kChannels);
}

void SoundMix::appendResampled(size_t frames, std::vector<int16_t>& out) const {
    out.reserve(out.size() + frames * kChannels);
    for (size_t i = 0; i < frames * kChannels; ++i) {
        out.push_back(static_cast<int16_t>(std::clamp(std::lrint(limit(m_resampled[i]) * kScale),
                                                      -static_cast<long>(kHighest),
                                                      static_cast<long>(kHighest))));
    }
}

void SoundMix::leadComputer(std::vector<int16_t>& out) {
    out.clear();
    const size_t queued = queuedFrames();
    if (queued <= kTargetFrames) {
        return;
    }
    const size_t made = resample(static_cast<size_t>((queued - kTargetFrames) * m_ratio));
    appendResampled(made, out);
}

void SoundMix::drainComputer(std::vector<int16_t>& out) {
    const size_t held = static_cast<size_t>(queuedFrames() * m_ratio);
    out.clear();
    if (held == 0) {
        return;
    }
    const size_t made = resample(held);
    appendResampled(made, out);
    m_fifo.clear();
    m_head = 0;
    m_played = m_takenIn;
}
