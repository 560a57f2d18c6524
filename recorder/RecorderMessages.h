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
QString WriteFailedProblem(const QString& reason, const QString& path);
QString FramesLostProblem(uint64_t frames, uint32_t framesPerSecond);
QString WorkerNotStartedProblem(const char* reason);
// The recording holds sound, all of it silence: the take is kept all the same.
QString OnlySilenceProblem();
