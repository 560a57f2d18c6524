#pragma once

#include <lame/lame.h>

#include <QString>
#include <memory>

class QLibrary;

// The entry points of libmp3lame that the binding calls, found in a library loaded at run time.
struct LameApi {
    decltype(&::lame_init) lame_init = nullptr;
    decltype(&::lame_set_in_samplerate) lame_set_in_samplerate = nullptr;
    decltype(&::lame_set_num_channels) lame_set_num_channels = nullptr;
    decltype(&::lame_set_out_samplerate) lame_set_out_samplerate = nullptr;
    decltype(&::lame_set_mode) lame_set_mode = nullptr;
    decltype(&::lame_set_VBR) lame_set_VBR = nullptr;
    decltype(&::lame_set_brate) lame_set_brate = nullptr;
    decltype(&::lame_set_emphasis) lame_set_emphasis = nullptr;
    decltype(&::lame_set_extension) lame_set_extension = nullptr;
    decltype(&::lame_set_error_protection) lame_set_error_protection = nullptr;
    decltype(&::lame_set_copyright) lame_set_copyright = nullptr;
    decltype(&::lame_set_original) lame_set_original = nullptr;
    decltype(&::lame_set_bWriteVbrTag) lame_set_bWriteVbrTag = nullptr;
    decltype(&::lame_set_disable_reservoir) lame_set_disable_reservoir = nullptr;
    decltype(&::lame_set_strict_ISO) lame_set_strict_ISO = nullptr;
    decltype(&::lame_set_write_id3tag_automatic) lame_set_write_id3tag_automatic = nullptr;
    decltype(&::lame_init_params) lame_init_params = nullptr;
    decltype(&::lame_encode_buffer_interleaved) lame_encode_buffer_interleaved = nullptr;
    decltype(&::lame_encode_flush) lame_encode_flush = nullptr;
    decltype(&::lame_close) lame_close = nullptr;
};

// Looks up every entry point of LameApi in `library`. When one is missing, returns false and
// names it in `error`; `api` is then incomplete and must not be used.
bool ResolveLameApi(QLibrary& library, LameApi& api, QString& error);

// One LAME encoder, closed with lame_close of the library that made it.
struct LameCloser {
    decltype(&::lame_close) close = nullptr;
    void operator()(lame_global_flags* flags) const { close(flags); }
};
using LameHandle = std::unique_ptr<lame_global_flags, LameCloser>;
