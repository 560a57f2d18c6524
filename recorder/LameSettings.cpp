#include "LameSettings.h"

int ApplyEncoderConfig(const LameApi& api, lame_global_flags* flags, const BE_CONFIG& config) {
    const auto& lhv1 = config.LHV1;
    api.lame_set_in_samplerate(flags, static_cast<int>(lhv1.dwSampleRate));
    // The capture is always two channels, whatever the output mode.
    api.lame_set_num_channels(flags, 2);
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
