#include "EncoderBinding.h"

#include "BeConfig.h"
#include "LameApi.h"
#include "LameSettings.h"
#include "Mp3OutputFile.h"

#include <QFileInfo>
#include <QLibrary>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kBytesPerStereoSample = 4;  // 16 bits for each of the two channels
// LAME counts samples in an int and wants an output area of 1.25 times the samples plus 7,200
// bytes; slices of four seconds keep both small, and a one-second chunk still goes in one call.
constexpr uint32_t kMaxSamplesPerCall = 4 * 44100;
constexpr size_t kOutputAreaSize = kMaxSamplesPerCall * 5 / 4 + 7200;

struct EncoderState {
    bool bLoaded = false;  // set once the library is loaded, never cleared
    LameApi api;
    BE_CONFIG beConfig{};
    LameHandle hStream;  // the open stream; null when none is open
    Mp3OutputFile outputFile;
    std::vector<unsigned char> outputArea;  // kept from stream to stream
    bool samplesEncoded = false;
    QString failure;  // why the stream's output ended early; empty while it goes on
};

EncoderState& State() {
    static EncoderState state;
    return state;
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

EncoderResult EndOutput(EncoderState& state, QString reason) {
    state.failure = std::move(reason);
    return {EncoderStatus::WriteFailed, state.failure};
}

}  // namespace

EncoderResult LoadEncoder() {
    auto& state = State();
    if (state.bLoaded) {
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
    state.bLoaded = true;
    // `library` ends here without unload(): the library stays loaded until the process ends.
    return {};
}

EncoderResult OpenEncoderStream(uint32_t bitrate, const QString& path) {
    if (EncoderResult loaded = LoadEncoder(); !loaded.ok()) {
        return loaded;
    }
    CloseEncoderStream();
    auto& state = State();
    QString error;
    if (!state.outputFile.create(path, error)) {
        return {EncoderStatus::FileNotCreated, error};
    }
    state.beConfig = EncoderConfigFor(bitrate);
    LameHandle stream(state.api.lame_init(), LameCloser{state.api.lame_close});
    if (!stream) {
        return {EncoderStatus::StreamNotInitialised, QStringLiteral("LAME could not start")};
    }
    if (const int result = ApplyEncoderConfig(state.api, stream.get(), state.beConfig);
        result < 0) {
        return {EncoderStatus::StreamNotInitialised,
                QStringLiteral("LAME refused the encoder settings (error %1)").arg(result)};
    }
    state.outputArea.resize(kOutputAreaSize);
    state.hStream = std::move(stream);
    return {};
}

EncoderResult EncodeChunkToFile(const void* samples, uint32_t byteCount) {
    auto& state = State();
    if (!state.hStream || !samples) {
        return {};
    }
    if (!state.failure.isEmpty()) {
        return {EncoderStatus::WriteFailed, state.failure};
    }
    // LAME only reads the samples; its interface just lacks the const.
    auto* pcm = static_cast<short*>(const_cast<void*>(samples));
    for (uint32_t left = byteCount / kBytesPerStereoSample; left > 0;) {
        const uint32_t slice = std::min(left, kMaxSamplesPerCall);
        const int produced = state.api.lame_encode_buffer_interleaved(
            state.hStream.get(), pcm, static_cast<int>(slice), state.outputArea.data(),
            static_cast<int>(state.outputArea.size()));
        if (produced < 0) {
            return EndOutput(
                state, QStringLiteral("LAME could not encode the sound (error %1)").arg(produced));
        }
        state.samplesEncoded = true;
        QString error;
        if (!state.outputFile.append(state.outputArea.data(), static_cast<size_t>(produced),
                                     error)) {
            return EndOutput(state, error);
        }
        pcm += slice * 2;
        left -= slice;
    }
    return {};
}

EncoderResult CloseEncoderStream() {
    auto& state = State();
    EncoderResult result;
    if (state.hStream) {
        // A stream that took no samples is not flushed: LAME would pad it to a frame of
        // silence, and an empty recording stays an empty file.
        if (state.samplesEncoded && state.failure.isEmpty()) {
            const int produced =
                state.api.lame_encode_flush(state.hStream.get(), state.outputArea.data(),
                                            static_cast<int>(state.outputArea.size()));
            QString error;
            if (produced < 0) {
                result = {
                    EncoderStatus::WriteFailed,
                    QStringLiteral("LAME could not finish the sound (error %1)").arg(produced)};
            } else if (!state.outputFile.append(state.outputArea.data(),
                                                static_cast<size_t>(produced), error)) {
                result = {EncoderStatus::WriteFailed, error};
            }
        }
        state.hStream.reset();
    }
    QString error;
    if (!state.outputFile.close(error) && result.ok()) {
        result = {EncoderStatus::WriteFailed, error};
    }
    state.samplesEncoded = false;
    state.failure.clear();
    return result;
}
