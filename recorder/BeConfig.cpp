#include "BeConfig.h"

BE_CONFIG EncoderConfigFor(uint32_t bitrate) {
    BE_CONFIG config{};
    config.dwConfig = BE_CONFIG_LAME;
    auto& lhv1 = config.LHV1;
    lhv1.dwStructVersion = 1;
    lhv1.dwStructSize = sizeof(BE_CONFIG);
    lhv1.dwSampleRate = 44100;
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
