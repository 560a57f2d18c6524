// SPDX-License-Identifier: GPL-3.0-or-later
// The bare live anchor for the recorder's benchmarks: the least a program can do to record a
// source to MP3. It reads one second at a time with libpulse's simple API and encodes it with
// LAME linked directly, with the recorder's encoder settings, then finishes its file.
//   capture_anchor SOURCE SECONDS BITRATE OUTPUT
// SOURCE is a server source name ("-" for the default). Prints, on stderr, the CPU time per
// recorded second and how long after the last read the file was complete.
#include <lame/lame.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr size_t kSecondBytes = kRate * kChannels * sizeof(int16_t);

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "capture_anchor: %s\n", message.c_str());
    return 1;
}

struct LameClose {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
struct SimpleFree {
    void operator()(pa_simple* simple) const { pa_simple_free(simple); }
};
struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Joint stereo at a constant bitrate, MPEG-1 above 32 kbit/s (MPEG-2 at half the rate up to
// it), private, copyright and original bits set, no CRC, no bit reservoir, no tags.
std::unique_ptr<lame_global_flags, LameClose> makeEncoder(int bitrate) {
    std::unique_ptr<lame_global_flags, LameClose> lame(lame_init());
    if (!lame) {
        return nullptr;
    }
    lame_global_flags* flags = lame.get();
    lame_set_in_samplerate(flags, kRate);
    lame_set_num_channels(flags, kChannels);
    lame_set_out_samplerate(flags, bitrate > 32 ? kRate : kRate / 2);
    lame_set_mode(flags, JOINT_STEREO);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, bitrate);
    lame_set_extension(flags, 1);  // the private bit
    lame_set_copyright(flags, 1);
    lame_set_original(flags, 1);
    lame_set_error_protection(flags, 0);
    lame_set_disable_reservoir(flags, 1);
    lame_set_bWriteVbrTag(flags, 0);
    lame_set_write_id3tag_automatic(flags, 0);
    if (lame_init_params(flags) < 0) {
        return nullptr;
    }
    return lame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SOURCE SECONDS BITRATE OUTPUT\n", argv[0]);
        return 2;
    }
    const char* source = std::strcmp(argv[1], "-") == 0 ? nullptr : argv[1];
    const int seconds = std::atoi(argv[2]);
    const int bitrate = std::atoi(argv[3]);
    if (seconds <= 0 || bitrate <= 0) {
        return fail("SECONDS and BITRATE must be positive whole numbers");
    }

    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, kChannels};
    int error = 0;
    std::unique_ptr<pa_simple, SimpleFree> stream(pa_simple_new(nullptr, "Zelmora anchor",
                                                                PA_STREAM_RECORD, source, "anchor",
                                                                &spec, nullptr, nullptr, &error));
    if (!stream) {
        return fail(std::string("cannot record: ") + pa_strerror(error));
    }
    auto lame = makeEncoder(bitrate);
    if (!lame) {
        return fail("cannot set up the encoder for " + std::to_string(bitrate) + " kbit/s");
    }
    std::unique_ptr<FILE, FileClose> file(std::fopen(argv[4], "wb"));
    if (!file) {
        return fail(std::string("cannot create ") + argv[4] + ": " + std::strerror(errno));
    }

    std::vector<int16_t> second(kSecondBytes / sizeof(int16_t));
    // LAME's own bound for one call: 1.25 times the samples, plus 7200 bytes.
    std::vector<unsigned char> encoded(kRate * 5 / 4 + 7200);
    const double cpuAtStart = cpuSeconds();
    for (int i = 0; i < seconds; ++i) {
        if (pa_simple_read(stream.get(), second.data(), kSecondBytes, &error) < 0) {
            return fail(std::string("cannot read: ") + pa_strerror(error));
        }
        const int bytes = lame_encode_buffer_interleaved(
            lame.get(), second.data(), kRate, encoded.data(), static_cast<int>(encoded.size()));
        if (bytes < 0 || std::fwrite(encoded.data(), 1, static_cast<size_t>(bytes), file.get()) !=
                             static_cast<size_t>(bytes)) {
            return fail("cannot encode or write");
        }
    }
    const auto lastRead = std::chrono::steady_clock::now();
    const int tail =
        lame_encode_flush(lame.get(), encoded.data(), static_cast<int>(encoded.size()));
    if (tail < 0 ||
        std::fwrite(encoded.data(), 1, static_cast<size_t>(tail), file.get()) !=
            static_cast<size_t>(tail) ||
        std::fclose(file.release()) != 0) {
        return fail("cannot finish the file");
    }
    const auto finished = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds() - cpuAtStart;
    std::fprintf(stderr,
                 "recorded %d s at %d kbit/s: %.3f CPU s, %.4f CPU s per recorded second; file "
                 "complete %.1f ms after the last read\n",
                 seconds, bitrate, cpu, cpu / seconds,
                 std::chrono::duration<double, std::milli>(finished - lastRead).count());
    return 0;
}
