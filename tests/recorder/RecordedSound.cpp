#include "RecordedSound.h"

#include <QFile>
#include <cmath>
#include <numbers>

#include "Mp3Frames.h"

namespace {
// LAME's encoder delay plus the decoder's: the silence in front of the sound.
constexpr double kCodecDelayFrames = 576 + 529;
}  // namespace

double RecordedSound::seconds() const {
    return decoded.sampleRate == 0 ? 0 : decoded.seconds() - kCodecDelayFrames / decoded.sampleRate;
}

// Counted from the sign changes, since the server's feed is a quiet tone (an eighth of full
// scale) and the stand-in's a loud one.
double RecordedSound::frequency() const {
    if (decoded.channels == 0) {
        return 0;
    }
    const size_t frames = decoded.samples.size() / decoded.channels;
    size_t changes = 0;
    for (size_t i = frames / 4 + 1; i < frames * 3 / 4; ++i) {
        const bool before = decoded.samples[(i - 1) * decoded.channels] < 0;
        changes += before != (decoded.samples[i * decoded.channels] < 0) ? 1 : 0;
    }
    return changes / 2.0 / (static_cast<double>(frames / 2) / decoded.sampleRate);
}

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
    if (!frames.headers.empty()) {
        sound.kbps = frames.headers.front().kbps;
    }
    return sound;
}
