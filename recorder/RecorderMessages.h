// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "Mp3Encoder.h"

// What the user is told when a recording cannot start or ends early.
QString EncoderOpenProblem(const EncoderResult& result, const QString& path);
QString DeviceOpenProblem(const std::string& reason);
QString DeviceFailedProblem(const QString& reason);
// `somethingKept`: the file still holds sound written before the failure.
QString WriteFailedProblem(const QString& reason, const QString& path, bool somethingKept);
QString FramesLostProblem(uint64_t frames, uint32_t framesPerSecond);
QString WorkerNotStartedProblem(const char* reason);
// The recording holds sound, all of it silence: the take is kept all the same.
QString OnlySilenceProblem();
// The take got no sound: what stood at `path` was left as it was, or there was nothing and no
// file was made.
QString NoSoundProblem(const QString& path, bool leftAsItWas);
// The take's folder went while it recorded: its sound was copied to `movedTo`, or could not be.
QString TakeMovedProblem(const QString& path, const QString& movedTo);
QString TakeLostProblem(const QString& path, const QString& reason);
