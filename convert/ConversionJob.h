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

struct ConversionOutcome {
    bool succeeded = false;
    QString message;  // what the user is told: "Converted and Saved", or why it failed
};

// Converts the recording with ffmpeg into a temporary file beside the target and renames it
// to the target only after ffmpeg succeeded, so that a failure leaves no partial target.
ConversionOutcome convertRecording(const ConversionJob& job);
