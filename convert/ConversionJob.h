#pragma once

#include <QString>

// Everything one conversion needs, gathered on the user-interface thread and handed whole
// to the worker, which reads nothing else.
struct ConversionJob {
    QString recording;
    QString format;
    QString bitrate;
    QString target;
};

// Converts the recording with ffmpeg into a temporary file beside the target and renames it
// to the target only after ffmpeg succeeded, so that a failure leaves no partial target.
// Returns what the user is told: "Converted and Saved", or why it failed.
QString convertRecording(const ConversionJob& job);
