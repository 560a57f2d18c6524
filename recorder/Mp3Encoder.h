// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "Mp3File.h"

// The encoder's configuration record, in the LAME variant of LAME's Windows library interface:
// 331 bytes packed without gaps. It stays the one place that holds the recorder's fixed
// encoder settings; Mp3Encoder hands each of them to LAME.
inline constexpr uint32_t BE_CONFIG_LAME = 256;
inline constexpr int32_t BE_MP3_MODE_JSTEREO = 1;
inline constexpr int32_t LQP_CBR = 12;
inline constexpr uint32_t MPEG1 = 1;
inline constexpr uint32_t MPEG2 = 0;

#pragma pack(push, 1)
struct BE_CONFIG {
    uint32_t dwConfig;
    struct {
        uint32_t dwStructVersion;
        uint32_t dwStructSize;
        uint32_t dwSampleRate;
        uint32_t dwReSampleRate;
        int32_t nMode;
        uint32_t dwBitrate;
        uint32_t dwMaxBitrate;
        int32_t nPreset;
        uint32_t dwMpegVersion;
        uint32_t dwPsyModel;
        uint32_t dwEmphasis;
        int32_t bPrivate;
        int32_t bCRC;
        int32_t bCopyright;
        int32_t bOriginal;
        int32_t bWriteVBRHeader;
        int32_t bEnableVBR;
        int32_t nVBRQuality;
        uint32_t dwVbrAbr_bps;
        int32_t nVbrMethod;
        int32_t bNoRes;
        int32_t bStrictIso;
        uint16_t nQuality;
        uint8_t btReserved[255 - 4 * sizeof(uint32_t) - sizeof(uint16_t)];
    } LHV1;
};
#pragma pack(pop)

static_assert(sizeof(BE_CONFIG) == 331, "BE_CONFIG is the library interface's 331-byte record");

// The record for one stream at `bitrate` kbit/s: all zero but for the recorder's settings.
BE_CONFIG EncoderConfigFor(uint32_t bitrate);

enum class EncoderStatus {
    Ok,
    LibraryMissing,
    FileNotCreated,  // the system refused to open or create it
    FileNotRegular,  // a folder, a device, a named pipe or a socket stands at the path
    FileLocked,      // another recorder records into it
    FileBecameLink,  // a chosen path has become a symbolic link since it was chosen
    StreamNotInitialised,
    WriteFailed,
};

struct EncoderResult {
    EncoderStatus status = EncoderStatus::Ok;
    QString reason;  // the system's reason where there is one (e.g. "No space left on device")
    bool ok() const { return status == EncoderStatus::Ok; }
};

struct lame_global_struct;

// One LAME encoder, closed with lame_close of the library that made it.
struct LameStreamCloser {
    int (*close)(lame_global_struct*) = nullptr;
    void operator()(lame_global_struct* stream) const { close(stream); }
};

// The binding to the LAME MP3 encoder, loaded at run time from libmp3lame, and one stream into
// one file: open, encode for each captured chunk, close. It has no lock of its own: use it from
// one thread at a time. It shows nothing; the caller turns each result into a message.
class Mp3Encoder {
public:
    Mp3Encoder();
    ~Mp3Encoder();  // closes a stream still open
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    // Loads libmp3lame (the program's own folder first, then the system's usual search) with
    // every entry point the binding calls. After a success the library stays loaded for the
    // rest of the process and is never loaded again; after a failure (LibraryMissing) it is
    // released, and the next call tries again. Any thread.
    static EncoderResult load();

    // Opens a stream at `bitrate` kbit/s from 44.1 kHz 16-bit stereo into the file at `path`
    // (or the free name after it, as `claim` has it), created if there is none and locked
    // against other recorders (Mp3File). What the file held goes only with the stream's first
    // bytes. Every failure leaves the file untouched and opens no stream: LibraryMissing,
    // StreamNotInitialised, and FileNotCreated, FileNotRegular, FileLocked and FileBecameLink
    // with the reason. A stream still open from before is closed first.
    EncoderResult open(uint32_t bitrate, const QString& path, OutputClaim claim);

    // Encodes `byteCount` bytes of interleaved signed 16-bit stereo samples and appends the MP3
    // bytes to the file before returning. Without an open stream it does nothing and returns
    // Ok. WriteFailed (a failed or short write, such as on a full disk) leaves the file cut back
    // to its last whole frame, so it still plays; every later chunk of the stream then writes
    // nothing and returns WriteFailed again.
    EncoderResult encode(const void* samples, uint32_t byteCount);

    // Ends the stream: if samples were encoded and every write went through, the encoder's tail
    // (its last buffered samples) is flushed and appended; then the file is closed, and a file
    // that got no bytes is left exactly as it was before open() (removed, if open() created
    // it). WriteFailed when the tail cannot be written (the file is cut back as above), or the
    // close fails, or the file lost its name and could not be copied out (fileEnd() says
    // which). Safe after any result of open, and with no stream at all.
    EncoderResult close();

    // Pushes the bytes appended so far to the disk. It touches nothing that encode() changes,
    // so it may run on another thread while encode() runs, between open() and close().
    EncoderResult syncFile() const;

    // The bytes the latest stream's file holds: so far while it is open, in all once closed.
    uint64_t bytesWritten() const { return m_outputFile.size(); }
    // Where the latest stream's file was opened, and what came of it at the close (Mp3File).
    const QString& path() const { return m_outputFile.path(); }
    Mp3FileEnd fileEnd() const { return m_outputFile.end(); }
    const QString& movedTo() const { return m_outputFile.movedTo(); }

private:
    EncoderResult endOutput(QString reason);
    bool append(int produced, QString& error);

    BE_CONFIG m_beConfig{};
    std::unique_ptr<lame_global_struct, LameStreamCloser> m_stream;  // null when none is open
    Mp3File m_outputFile;
    std::vector<unsigned char> m_outputArea;  // kept from chunk to chunk
    bool m_samplesEncoded = false;
    QString m_failure;  // why the stream's output ended early; empty while it goes on
};
