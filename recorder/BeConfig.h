#pragma once

#include <cstdint>

// The encoder's configuration record, in the LAME variant of LAME's Windows library interface:
// 331 bytes packed without gaps. It stays the one place that holds the recorder's fixed
// encoder settings; LameSettings hands each of them to LAME.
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
