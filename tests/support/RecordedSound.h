// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "DecodedMp3.h"
#include "TonePresence.h"

// A recording as a player hears it, decoded with libmpg123.
struct RecordedSound {
    DecodedMp3 decoded;
    int kbps = 0;  // the bitrate of its first frame

    bool ok() const { return decoded.error.empty() && decoded.sampleRate > 0; }
    // Its length without the encoder's and the decoder's fixed delays.
    double seconds() const;
    // The first channel's tone frequency over its middle half.
    double frequency() const;
    // Where the first channel holds a steady tone of `frequency`, window by window, from the end
    // of the codec's delay to the padding of the last frame.
    TonePresence tonePresence(double frequency) const;
    // The amplitude (full scale 1) of the first channel's component at `frequency`.
    double toneLevel(double frequency) const;
};

RecordedSound ReadRecording(const QString& path);

// When the tone begins in a recording, in seconds of its sound (the codec's delays aside): its
// first-channel sample above the near silence; its length when there is none.
double ToneOnset(const RecordedSound& sound);

// What ffmpeg makes of an MP3: its decoding errors (none for a complete file) and the length
// ffprobe reads.
struct FfmpegVerdict {
    QString errors;
    double seconds = 0;
};

FfmpegVerdict CheckWithFfmpeg(const QString& path);

// The amount of lost sound that messages shown for a take tell ("About 2.0 s of sound ..."), in
// seconds; 0 when they tell none.
double LostSecondsTold(const QStringList& messages);
