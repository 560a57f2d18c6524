// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "Mp3Encoder.h"

// What the user is told when a recording cannot start or ends early.
QString EncoderOpenProblem(const EncoderResult& result, const QString& path);
QString DeviceOpenProblem(const std::string& reason);
// `sourceGone`: the input was unplugged or switched off, which is said in words rather than by
// the server's reason.
QString DeviceFailedProblem(const QString& reason, bool sourceGone);
// `somethingKept`: the file still holds sound written before the failure.
QString WriteFailedProblem(const QString& reason, const QString& path, bool somethingKept);
QString FramesLostProblem(uint64_t frames, uint32_t framesPerSecond);
// Recording the voice and the computer's sound together: sound of the computer's side missing
// (its output changed, or it came too late).
QString ComputerFramesLostProblem(uint64_t frames, uint32_t framesPerSecond);
// One of the two sides ended `frames` into the take (0: it could not be recorded at all); the
// take went on with the other. `reason`: the server's words, or the engine's marked for
// translation; `sourceGone`: it was unplugged or switched off, said so in plain words.
QString SideLostProblem(bool computer, uint64_t frames, uint32_t framesPerSecond,
                        const QString& reason, bool sourceGone = false);
QString WorkerNotStartedProblem(const char* reason);
// The recording holds sound, all of it silence: the take is kept all the same, which is said
// unless `keptTold` (a failure that ended the take has said what came of it).
QString OnlySilenceProblem(bool keptTold);
// The take got no sound: what stood at `path` was left as it was, or there was nothing and no
// file was made.
QString NoSoundProblem(const QString& path, bool leftAsItWas);
// The take's folder went while it recorded: its sound was copied to `movedTo`, or could not be.
QString TakeMovedProblem(const QString& path, const QString& movedTo);
QString TakeLostProblem(const QString& path, const QString& reason);
