// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordedSound.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "ChildProcess.h"
#include "Mp3Frames.h"
#include "ToneFrequency.h"

namespace {
// LAME's encoder delay plus the decoder's: the silence in front of the sound.
constexpr double kCodecDelayFrames = 576 + 529;
// What may follow the sound: the encoder pads its last frame, and the decoder's delay pushes
// that padding later still.
constexpr double kCodecPaddingFrames = 1152 + 529;
}  // namespace

// Takes off the 1105 frames of delay in front, about 0.025 s at 44100 Hz. The padding at the end
// still counts, so the result can run slightly long.
double RecordedSound::seconds() const {
    return decoded.sampleRate == 0 ? 0 : decoded.seconds() - kCodecDelayFrames / decoded.sampleRate;
}

// Measures the middle half only, which keeps the codec's silence and the take's edges out of a
// recording of ordinary length: of 441000 frames, those from 110250 to 330750.
double RecordedSound::frequency() const {
    if (decoded.channels == 0) {
        return 0;
    }
    const size_t frames = decoded.samples.size() / decoded.channels;
    return ToneFrequency(decoded.samples.data(), decoded.channels, frames / 4, frames * 3 / 4,
                         decoded.sampleRate);
}

TonePresence RecordedSound::tonePresence(double frequency) const {
    const size_t frames = decoded.channels == 0 ? 0 : decoded.samples.size() / decoded.channels;
    const auto first = static_cast<size_t>(kCodecDelayFrames);
    const auto padding = static_cast<size_t>(kCodecPaddingFrames);
    // Below 1105 + 1681 = 2786 frames no sound is left between delay and padding, and the unsigned
    // end, frames - padding, could fall before the start or wrap around. No channels means 0
    // frames and ends here too.
    if (frames < first + padding) {
        return {};
    }
    return FindTone(decoded.samples.data(), static_cast<size_t>(decoded.channels), first,
                    frames - padding, static_cast<double>(decoded.sampleRate), frequency);
}

// Correlates the first channel with a cosine and a sine of the frequency; taking both makes the
// tone's phase irrelevant. The factor 2 / n turns the sum into an amplitude, as a share of full
// scale: a steady tone peaking at 16384 gives about 0.5. The codec's silence counts in n and
// lowers the level a little.
double RecordedSound::toneLevel(double frequency) const {
    if (decoded.channels == 0 || decoded.samples.empty()) {
        return 0;
    }
    const double w = 2 * std::numbers::pi * frequency / decoded.sampleRate;
    double re = 0;
    double im = 0;
    size_t n = 0;
    for (size_t i = 0; i < decoded.samples.size(); i += decoded.channels, ++n) {
        re += decoded.samples[i] * std::cos(w * n);
        im -= decoded.samples[i] * std::sin(w * n);
    }
    return 2 * std::hypot(re, im) / n / 32768.0;
}

RecordedSound ReadRecording(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    RecordedSound sound{DecodeMp3(name), 0};
    const Mp3Frames frames = ReadMp3Frames(ReadFileBytes(name));
    // The first frame's bitrate stands for the file; with no frame found, kbps stays 0.
    if (!frames.headers.empty()) {
        sound.kbps = frames.headers.front().kbps;
    }
    return sound;
}

double ToneOnset(const RecordedSound& sound) {
    if (sound.decoded.channels == 0 || sound.decoded.sampleRate == 0) {
        return 0;
    }
    const std::vector<int16_t>& samples = sound.decoded.samples;
    const auto channels = static_cast<size_t>(sound.decoded.channels);
    size_t frame = 0;
    // Quiet samples up to 1000, about 3% of full scale, do not count as the tone. At 44100 Hz a
    // first louder frame 5515 gives (5515 - 1105) / 44100 = 0.1 s. If none is louder, the result
    // is the whole length less the delay.
    while (frame * channels < samples.size() && std::abs(samples[frame * channels]) <= 1000) {
        ++frame;
    }
    return (static_cast<double>(frame) - kCodecDelayFrames) / sound.decoded.sampleRate;
}

FfmpegVerdict CheckWithFfmpeg(const QString& path) {
    // The path travels as $1, so the shell never parses its characters. 2>&1 brings ffmpeg's
    // errors into the output read here; the exit status is not looked at.
    ChildProcess decode({"/bin/sh", "-c", "exec ffmpeg -v error -i \"$1\" -f null - 2>&1", "sh",
                         path.toStdString()});
    const std::string errors = decode.readAll();
    decode.wait();
    ChildProcess probe({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration",
                        "-of", "csv=p=0", path.toStdString()});
    const std::string seconds = probe.readAll();
    probe.wait();
    return {QString::fromStdString(errors), QString::fromStdString(seconds).trimmed().toDouble()};
}

double LostSecondsTold(const QStringList& messages) {
    // "About 250 ms of sound" gives 0.25 and "About 1.5 s of sound" gives 1.5. The first message
    // that matches decides; later ones are not added.
    const QRegularExpression told("About (\\d+(?:\\.\\d+)?) (s|ms) of sound");
    for (const QString& message : messages) {
        const QRegularExpressionMatch match = told.match(message);
        if (match.hasMatch()) {
            return match.captured(1).toDouble() / (match.captured(2) == "ms" ? 1000 : 1);
        }
    }
    return 0;
}
