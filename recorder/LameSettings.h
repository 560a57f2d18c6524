#pragma once

#include "BeConfig.h"
#include "LameApi.h"

// Hands every setting of `config` to the encoder `flags` through LAME's setters, then lets
// LAME check them. Returns lame_init_params' result: negative when LAME refuses them.
int ApplyEncoderConfig(const LameApi& api, lame_global_flags* flags, const BE_CONFIG& config);
