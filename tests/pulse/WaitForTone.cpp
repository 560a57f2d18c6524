// SPDX-License-Identifier: GPL-3.0-or-later
// Returns once a source carries sound: the tone feed's sign that its tone has come through,
// which after an idle null sink takes up to about two seconds.
//   wait_for_tone SOURCE
// Exits 0 when a 20 ms block peaks above a sixteenth of full scale (the tone is an eighth), 1 when
// the source cannot be read; gives up after 60 s of silence.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wait_for_tone SOURCE\n");
        return 2;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    const pa_buffer_attr attributes{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                    static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                    static_cast<uint32_t>(pa_usec_to_bytes(20000, &spec))};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "wait_for_tone", PA_STREAM_RECORD, argv[1],
                                      "tone check", &spec, nullptr, &attributes, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "wait_for_tone: %s\n", pa_strerror(error));
        return 1;
    }
    std::array<int16_t, 2 * 882> block{};  // 20 ms
    int status = 1;
    for (int blocks = 0; blocks < 3000; ++blocks) {
        if (pa_simple_read(stream, block.data(), sizeof block, &error) < 0) {
            std::fprintf(stderr, "wait_for_tone: %s\n", pa_strerror(error));
            break;
        }
        const auto [low, high] = std::minmax_element(block.begin(), block.end());
        if (std::max(-int(*low), int(*high)) > 32768 / 16) {
            status = 0;
            break;
        }
    }
    pa_simple_free(stream);
    return status;
}
