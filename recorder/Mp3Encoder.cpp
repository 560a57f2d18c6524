// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mp3Encoder.h"

#include <lame/lame.h>

#include <QFileInfo>
#include <QLibrary>
#include <algorithm>
#include <mutex>
#include <utility>

#include "CaptureDevice.h"

BE_CONFIG EncoderConfigFor(uint32_t bitrate) {
    BE_CONFIG config{};
    config.dwConfig = BE_CONFIG_LAME;
    auto& lhv1 = config.LHV1;
    lhv1.dwStructVersion = 1;
    lhv1.dwStructSize = sizeof(BE_CONFIG);
    lhv1.dwSampleRate = CaptureFormat::kRate;
    lhv1.nMode = BE_MP3_MODE_JSTEREO;
    lhv1.dwBitrate = bitrate;
    lhv1.nPreset = LQP_CBR;
    // MPEG-2 halves the sample rate, which the lowest bitrates need to sound acceptable.
    lhv1.dwMpegVersion = bitrate > 32 ? MPEG1 : MPEG2;
    lhv1.bPrivate = 1;
    lhv1.bCopyright = 1;
    lhv1.bOriginal = 1;
    // Without the reservoir every frame holds its own sound, so a file cut at a frame still plays.
    lhv1.bNoRes = 1;
    return config;
}

namespace {

// The encoder takes the captured sound as it comes: interleaved 16-bit stereo.
static_assert(CaptureFormat::kChannels == 2 && CaptureFormat::kBitsPerSample == 16);
constexpr uint32_t kBytesPerStereoSample = CaptureFormat::kFrameBytes;
// LAME counts samples in an int and wants an output area of 1.25 times the samples plus 7,200
// bytes; slices of four seconds keep both small, and a one-second chunk still goes in one call.
constexpr uint32_t kMaxSamplesPerCall = 4 * CaptureFormat::kRate;
constexpr size_t kOutputAreaSize = kMaxSamplesPerCall * 5 / 4 + 7200;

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

template <typename Function>
bool Resolve(QLibrary& library, const char* name, Function& entry, QString& error) {
    entry = reinterpret_cast<Function>(library.resolve(name));
    if (!entry) {
        error =
            QStringLiteral("%1 has no entry point %2").arg(library.fileName(), QLatin1String(name));
    }
    return entry != nullptr;
}

// Looks up every entry point of LameApi in `library`. When one is missing, returns false and
// names it in `error`; `api` is then incomplete and must not be used.
bool ResolveLameApi(QLibrary& library, LameApi& api, QString& error) {
    return Resolve(library, "lame_init", api.lame_init, error) &&
           Resolve(library, "lame_set_in_samplerate", api.lame_set_in_samplerate, error) &&
           Resolve(library, "lame_set_num_channels", api.lame_set_num_channels, error) &&
           Resolve(library, "lame_set_out_samplerate", api.lame_set_out_samplerate, error) &&
           Resolve(library, "lame_set_mode", api.lame_set_mode, error) &&
           Resolve(library, "lame_set_VBR", api.lame_set_VBR, error) &&
           Resolve(library, "lame_set_brate", api.lame_set_brate, error) &&
           Resolve(library, "lame_set_emphasis", api.lame_set_emphasis, error) &&
           Resolve(library, "lame_set_extension", api.lame_set_extension, error) &&
           Resolve(library, "lame_set_error_protection", api.lame_set_error_protection, error) &&
           Resolve(library, "lame_set_copyright", api.lame_set_copyright, error) &&
           Resolve(library, "lame_set_original", api.lame_set_original, error) &&
           Resolve(library, "lame_set_bWriteVbrTag", api.lame_set_bWriteVbrTag, error) &&
           Resolve(library, "lame_set_disable_reservoir", api.lame_set_disable_reservoir, error) &&
           Resolve(library, "lame_set_strict_ISO", api.lame_set_strict_ISO, error) &&
           Resolve(library, "lame_set_write_id3tag_automatic", api.lame_set_write_id3tag_automatic,
                   error) &&
           Resolve(library, "lame_init_params", api.lame_init_params, error) &&
           Resolve(library, "lame_encode_buffer_interleaved", api.lame_encode_buffer_interleaved,
                   error) &&
           Resolve(library, "lame_encode_flush", api.lame_encode_flush, error) &&
           Resolve(library, "lame_close", api.lame_close, error);
}

// Hands every setting of `config` to the encoder `flags` through LAME's setters, then lets
// LAME check them. Returns lame_init_params' result: negative when LAME refuses them.
int ApplyEncoderConfig(const LameApi& api, lame_global_flags* flags, const BE_CONFIG& config) {
    const auto& lhv1 = config.LHV1;
    api.lame_set_in_samplerate(flags, static_cast<int>(lhv1.dwSampleRate));
    // The capture is always two channels, whatever the output mode.
    api.lame_set_num_channels(flags, CaptureFormat::kChannels);
    // BE_MP3_MODE_* and LAME's MPEG_mode share their values.
    api.lame_set_mode(flags, static_cast<MPEG_mode>(lhv1.nMode));
    // No resample rate in the record: the MPEG version decides, MPEG-2 at half the input's.
    const uint32_t outputRate =
        lhv1.dwMpegVersion == MPEG1 ? lhv1.dwSampleRate : lhv1.dwSampleRate / 2;
    api.lame_set_out_samplerate(flags, static_cast<int>(outputRate));
    // nPreset LQP_CBR with bEnableVBR off: constant bitrate.
    api.lame_set_VBR(flags, vbr_off);
    api.lame_set_brate(flags, static_cast<int>(lhv1.dwBitrate));
    api.lame_set_emphasis(flags, static_cast<int>(lhv1.dwEmphasis));
    api.lame_set_extension(flags, lhv1.bPrivate);
    api.lame_set_error_protection(flags, lhv1.bCRC);
    api.lame_set_copyright(flags, lhv1.bCopyright);
    api.lame_set_original(flags, lhv1.bOriginal);
    api.lame_set_bWriteVbrTag(flags, lhv1.bWriteVBRHeader);
    api.lame_set_disable_reservoir(flags, lhv1.bNoRes);
    api.lame_set_strict_ISO(flags, lhv1.bStrictIso);
    // The file holds the encoder's frames and nothing else: no ID3 tag at either end.
    api.lame_set_write_id3tag_automatic(flags, 0);
    // nQuality 0 asks for no quality, so LAME keeps its default.
    return api.lame_init_params(flags);
}

// The loaded library's table: the one thing the binding keeps for the whole process, since a
// library once loaded stays loaded. Plain function pointers, so nothing is destroyed at exit.
struct LoadedLibrary {
    std::mutex mutex;
    bool loaded = false;  // set once, never cleared
    LameApi api;
};

constinit LoadedLibrary g_library;

// After a successful load only: the table no longer changes.
const LameApi& Api() {
    return g_library.api;
}

// A copy in the program's own folder comes first, as the platform's library search does it;
// otherwise the system's usual search by bare name. Never the working folder.
QString LameLibraryName() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty()) {
        const QString ownFolder = QFileInfo(program).path();
        if (QFileInfo::exists(ownFolder + QStringLiteral("/libmp3lame.so.0"))) {
            return ownFolder + QStringLiteral("/mp3lame");
        }
    }
    return QStringLiteral("mp3lame");
}

}  // namespace

Mp3Encoder::Mp3Encoder() = default;

Mp3Encoder::~Mp3Encoder() {
    close();
}

EncoderResult Mp3Encoder::load() {
    LoadedLibrary& state = g_library;
    std::lock_guard lock(state.mutex);
    if (state.loaded) {
        return {};
    }
    QLibrary library;
    library.setFileNameAndVersion(LameLibraryName(), 0);
    if (!library.load()) {
        // QLibrary tries several spellings of the name and keeps the last one's error, which
        // says less than this.
        return {EncoderStatus::LibraryMissing,
                QStringLiteral("libmp3lame.so.0 is missing or cannot be loaded")};
    }
    LameApi api;
    QString error;
    if (!ResolveLameApi(library, api, error)) {
        library.unload();
        return {EncoderStatus::LibraryMissing, error};
    }
    state.api = api;
    state.loaded = true;
    // `library` ends here without unload(): the library stays loaded until the process ends.
    return {};
}

EncoderResult Mp3Encoder::open(uint32_t bitrate, const QString& path, OutputClaim claim) {
    if (EncoderResult loaded = load(); !loaded.ok()) {
        return loaded;
    }
    close();
    const LameApi& api = Api();
    m_beConfig = EncoderConfigFor(bitrate);
    // The stream first: a stream LAME refuses leaves the file alone.
    std::unique_ptr<lame_global_struct, LameStreamCloser> stream(api.lame_init(),
                                                                 LameStreamCloser{api.lame_close});
    if (!stream) {
        return {EncoderStatus::StreamNotInitialised, QStringLiteral("LAME could not start")};
    }
    if (const int result = ApplyEncoderConfig(api, stream.get(), m_beConfig); result < 0) {
        return {EncoderStatus::StreamNotInitialised,
                QStringLiteral("LAME refused the encoder settings (error %1)").arg(result)};
    }
    QString error;
    switch (m_outputFile.open(path, claim, error)) {
        case Mp3FileStatus::Ok:
            break;
        case Mp3FileStatus::NotOpened:
            return {EncoderStatus::FileNotCreated, error};
        case Mp3FileStatus::NotRegularFile:
            return {EncoderStatus::FileNotRegular, error};
        case Mp3FileStatus::Locked:
            return {EncoderStatus::FileLocked, error};
        case Mp3FileStatus::BecameLink:
            return {EncoderStatus::FileBecameLink, error};
    }
    m_outputArea.resize(kOutputAreaSize);
    m_stream = std::move(stream);
    return {};
}

EncoderResult Mp3Encoder::endOutput(QString reason) {
    m_failure = std::move(reason);
    return {EncoderStatus::WriteFailed, m_failure};
}

bool Mp3Encoder::append(int produced, QString& error) {
    return m_outputFile.append(m_outputArea.data(), static_cast<size_t>(produced), error);
}

EncoderResult Mp3Encoder::encode(const void* samples, uint32_t byteCount) {
    if (!m_stream || !samples) {
        return {};
    }
    if (!m_failure.isEmpty()) {
        return {EncoderStatus::WriteFailed, m_failure};
    }
    const LameApi& api = Api();
    // LAME only reads the samples; its interface just lacks the const.
    auto* pcm = static_cast<short*>(const_cast<void*>(samples));
    for (uint32_t left = byteCount / kBytesPerStereoSample; left > 0;) {
        const uint32_t slice = std::min(left, kMaxSamplesPerCall);
        const int produced = api.lame_encode_buffer_interleaved(
            m_stream.get(), pcm, static_cast<int>(slice), m_outputArea.data(),
            static_cast<int>(m_outputArea.size()));
        if (produced < 0) {
            return endOutput(
                QStringLiteral("LAME could not encode the sound (error %1)").arg(produced));
        }
        m_samplesEncoded = true;
        QString error;
        if (!append(produced, error)) {
            return endOutput(error);
        }
        pcm += slice * 2;
        left -= slice;
    }
    return {};
}

EncoderResult Mp3Encoder::close() {
    EncoderResult result;
    if (m_stream) {
        // A stream that took no samples is not flushed: LAME would pad it to a frame of
        // silence, and an empty recording stays an empty file.
        if (m_samplesEncoded && m_failure.isEmpty()) {
            const int produced = Api().lame_encode_flush(m_stream.get(), m_outputArea.data(),
                                                         static_cast<int>(m_outputArea.size()));
            QString error;
            if (produced < 0) {
                result = {
                    EncoderStatus::WriteFailed,
                    QStringLiteral("LAME could not finish the sound (error %1)").arg(produced)};
            } else if (!append(produced, error)) {
                result = {EncoderStatus::WriteFailed, error};
            }
        }
        m_stream.reset();
    }
    QString error;
    if (!m_outputFile.close(error) && result.ok()) {
        result = {EncoderStatus::WriteFailed, error};
    }
    m_samplesEncoded = false;
    m_failure.clear();
    return result;
}

EncoderResult Mp3Encoder::syncFile() const {
    QString error;
    if (!m_outputFile.sync(error)) {
        return {EncoderStatus::WriteFailed, error};
    }
    return {};
}
