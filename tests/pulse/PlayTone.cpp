// SPDX-License-Identifier: GPL-3.0-or-later
// Plays silence in real time, and a 440 Hz tone from the moment a line "tone" comes on its
// standard input, until killed; says when the tone begins, so that a recording can be held
// against it.
//   play_tone SINK LATENCY [FREQUENCY]
//                            into a sink of the server, as a player does: LATENCY "default" is
//                            the server's default buffer (some two seconds, as pacat's without
//                            --latency-msec), a number of milliseconds the buffer such a player
//                            asks for (as pacat --latency-msec); the tone 440 Hz unless given
//   play_tone --pipe FIFO    into a pipe source's FIFO, as a sound card captures: each 10 ms
//                            written at its time, dropped when the FIFO is full
// Prints "playing" once the stream plays (the first block is written), then "tone SECONDS":
// when the tone's first sample is played by the sink (written into the FIFO), on the monotonic
// clock.
#include <fcntl.h>
#include <poll.h>
#include <pulse/pulseaudio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kAmplitude = 16384;  // half of full scale

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Interleaved 16-bit stereo: silence until the tone is asked for, then the tone.
struct Sound {
    bool toneAsked = false;
    bool toneWritten = false;
    uint64_t toneFrame = 0;  // the stream's frame where the tone begins
    uint64_t frames = 0;     // written so far
    uint64_t phase = 0;
    double frequency = 440;

    void fill(int16_t* samples, size_t count) {
        if (toneAsked && !toneWritten) {
            toneWritten = true;
            toneFrame = frames;
        }
        for (size_t i = 0; i < count; ++i, ++frames) {
            int16_t value = 0;
            if (toneWritten) {
                const double t = static_cast<double>(phase++) / kRate;
                value = static_cast<int16_t>(
                    std::lround(kAmplitude * std::sin(2 * std::numbers::pi * frequency * t)));
            }
            samples[2 * i] = samples[2 * i + 1] = value;
        }
    }
};

// True once a line "tone" has come on the standard input; never waits.
bool toneAsked() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) {
        return false;
    }
    char line[64] = {};
    const ssize_t got = read(STDIN_FILENO, line, sizeof line - 1);
    return got > 0 && std::strncmp(line, "tone", 4) == 0;
}

int playIntoPipe(const char* path) {
    const int fifo = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) {
        std::fprintf(stderr, "play_tone: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    Sound sound;
    constexpr uint32_t kBlockFrames = kRate / 100;
    std::vector<int16_t> block(2 * kBlockFrames);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    bool told = false;
    for (;;) {
        sound.toneAsked = sound.toneAsked || toneAsked();
        const bool toneBefore = sound.toneWritten;
        sound.fill(block.data(), kBlockFrames);
        const ssize_t written = write(fifo, block.data(), block.size() * sizeof(int16_t));
        if (written < 0 && errno != EAGAIN) {
            std::fprintf(stderr, "play_tone: %s\n", std::strerror(errno));
            return 1;
        }
        if (!told) {
            told = true;
            std::printf("playing\n");
            std::fflush(stdout);
        }
        if (!toneBefore && sound.toneWritten) {
            std::printf("tone %.6f\n", monotonicSeconds());
            std::fflush(stdout);
        }
        next.tv_nsec += 10'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

struct Player {
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Sound sound;
    bool started = false;
    bool toneTold = false;
};

void onWritable(pa_stream* stream, size_t bytes, void* userdata) {
    auto* player = static_cast<Player*>(userdata);
    std::vector<int16_t> samples(bytes / sizeof(int16_t));
    player->sound.fill(samples.data(), samples.size() / 2);
    pa_stream_write(stream, samples.data(), samples.size() * sizeof(int16_t), nullptr, 0,
                    PA_SEEK_RELATIVE);
}

void onStarted(pa_stream*, void* userdata) {
    auto* player = static_cast<Player*>(userdata);
    if (!player->started) {
        player->started = true;
        std::printf("playing\n");
        std::fflush(stdout);
    }
}

// The tone's first sample plays when the stream's time, the sample playing now, reaches it.
void onTiming(pa_stream* stream, int success, void* userdata) {
    auto* player = static_cast<Player*>(userdata);
    pa_usec_t playing = 0;
    if (player->toneTold || !success || pa_stream_get_time(stream, &playing) < 0) {
        return;
    }
    player->toneTold = true;
    const double toneAt = static_cast<double>(player->sound.toneFrame) / kRate;
    std::printf("tone %.6f\n", monotonicSeconds() + toneAt - static_cast<double>(playing) / 1e6);
    std::fflush(stdout);
}

int playIntoSink(const char* sink, const char* latency, double frequency) {
    Player player;
    player.sound.frequency = frequency;
    player.loop = pa_mainloop_new();
    player.context = pa_context_new(pa_mainloop_get_api(player.loop), "play_tone");
    if (pa_context_connect(player.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        return 1;
    }
    while (pa_context_get_state(player.context) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(player.context)) ||
            pa_mainloop_iterate(player.loop, 1, nullptr) < 0) {
            std::fprintf(stderr, "play_tone: no sound server\n");
            return 1;
        }
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    player.stream = pa_stream_new(player.context, "Tone", &spec, nullptr);
    pa_stream_set_write_callback(player.stream, &onWritable, &player);
    pa_stream_set_started_callback(player.stream, &onStarted, &player);
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    // Every figure left to the server; with no attributes at all the library would ask for
    // 250 ms of its own.
    const auto serverDefault = static_cast<uint32_t>(-1);
    pa_buffer_attr attributes{serverDefault, serverDefault, serverDefault, serverDefault,
                              serverDefault};
    if (std::strcmp(latency, "default") != 0) {
        attributes.tlength =
            static_cast<uint32_t>(pa_usec_to_bytes(std::atoi(latency) * PA_USEC_PER_MSEC, &spec));
        flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_ADJUST_LATENCY);
    }
    if (pa_stream_connect_playback(player.stream, sink, &attributes, flags, nullptr, nullptr) < 0) {
        return 1;
    }
    bool timingAsked = false;
    for (;;) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(player.stream))) {
            std::fprintf(stderr, "play_tone: the stream ended\n");
            return 1;
        }
        player.sound.toneAsked = player.sound.toneAsked || toneAsked();
        if (player.sound.toneWritten && !timingAsked) {
            timingAsked = true;
            if (pa_operation* operation =
                    pa_stream_update_timing_info(player.stream, &onTiming, &player)) {
                pa_operation_unref(operation);
            }
        }
        // The server's requests wake the loop; the standard input is looked at every 5 ms.
        if (pa_mainloop_prepare(player.loop, 5000) < 0 || pa_mainloop_poll(player.loop) < 0 ||
            pa_mainloop_dispatch(player.loop) < 0) {
            return 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--pipe") == 0) {
        return playIntoPipe(argv[2]);
    }
    if (argc == 3 || (argc == 4 && std::strcmp(argv[1], "--pipe") != 0)) {
        return playIntoSink(argv[1], argv[2], argc == 4 ? std::atof(argv[3]) : 440);
    }
    std::fprintf(stderr, "usage: play_tone SINK LATENCY [FREQUENCY] | play_tone --pipe FIFO\n");
    return 2;
}
