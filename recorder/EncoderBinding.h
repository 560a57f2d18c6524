#pragma once

#include <QString>
#include <cstdint>

// The recorder's binding to the LAME MP3 encoder, loaded at run time from libmp3lame. One
// stream at a time, process-wide: OpenEncoderStream, EncodeChunkToFile for each captured
// chunk, CloseEncoderStream. The binding has no lock of its own: call it from one thread at a
// time. It shows nothing; the caller turns each result into a message.

enum class EncoderStatus { Ok, LibraryMissing, FileNotCreated, StreamNotInitialised, WriteFailed };

struct EncoderResult {
    EncoderStatus status = EncoderStatus::Ok;
    QString reason;  // the system's reason where there is one (e.g. "No space left on device")
    bool ok() const { return status == EncoderStatus::Ok; }
};

// Loads libmp3lame (the program's own folder first, then the system's usual search) with every
// entry point the binding calls. After a success the library stays loaded and is never loaded
// again; after a failure (LibraryMissing) it is released, and the next call tries again.
EncoderResult LoadEncoder();

// Opens a stream at `bitrate` kbit/s from 44.1 kHz 16-bit stereo into a new file at `path`,
// created or truncated. LibraryMissing leaves the file untouched; FileNotCreated carries the
// system's reason and opens no stream; StreamNotInitialised leaves the file created and empty.
// A stream still open from before is closed first.
EncoderResult OpenEncoderStream(uint32_t bitrate, const QString& path);

// Encodes `byteCount` bytes of interleaved signed 16-bit stereo samples and appends the MP3
// bytes to the file before returning. Without an open stream it does nothing and returns Ok.
// WriteFailed (a failed or short write, such as on a full disk) leaves the file cut back to its
// last whole frame, so it still plays; every later chunk of the stream then writes nothing and
// returns WriteFailed again.
EncoderResult EncodeChunkToFile(const void* samples, uint32_t byteCount);

// Ends the stream: if samples were encoded and every write went through, the encoder's tail
// (its last buffered samples) is flushed and appended; then the file is closed. WriteFailed
// when the tail cannot be written (the file is cut back as above) or the close fails. Safe
// after any result of OpenEncoderStream, and with no stream at all.
EncoderResult CloseEncoderStream();
