// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodedMp3.h"

#include <mpg123.h>

#include <memory>

namespace {

// Decodes an MP3 file with libmpg123 into one run of 16-bit samples. DecodeMp3() limits the output
// formats, opens the file and reads until the end or an error, and this deleter frees the handle
// on every way out. On an error, the samples decoded so far stay beside the message.
struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

}  // namespace

DecodedMp3 DecodeMp3(const std::string& path) {
    DecodedMp3 decoded;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, nullptr));
    if (!handle) {
        decoded.error = "libmpg123 has no decoder";
        return decoded;
    }
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // The file carries no gapless information; decode every sample it holds.
    mpg123_param(handle.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Clears the default formats; the reading below takes the bytes as int16_t, so only 16-bit
    // output may remain.
    mpg123_format_none(handle.get());
    for (const long rate : {22050L, 44100L}) {
        mpg123_format(handle.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK) {
        decoded.error = mpg123_strerror(handle.get());
        return decoded;
    }
    int encoding = 0;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(handle.get(), buffer.data(), buffer.size(), &done);
        const auto* pcm = reinterpret_cast<const int16_t*>(buffer.data());
        // Appended before the result is looked at, since the last read or a failed one may still
        // bring bytes.
        decoded.samples.insert(decoded.samples.end(), pcm, pcm + done / sizeof(int16_t));
        // Not an error: the first read reports the format this way, and reading goes on.
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle.get(), &decoded.sampleRate, &decoded.channels, &encoding);
        } else if (result == MPG123_DONE) {
            break;
        } else if (result != MPG123_OK) {
            decoded.error = mpg123_strerror(handle.get());
            break;
        }
    }
    return decoded;
}
