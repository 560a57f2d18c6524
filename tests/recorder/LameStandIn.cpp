// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for libmp3lame, named like it in the loading test's folder: it has LAME's entry
// points (all but lame_encode_flush when built with LACKS_ENCODE_FLUSH), and refuses every
// setting, so a stream on it never opens.
#include <lame/lame.h>

namespace {
char encoder;
}

lame_global_flags* lame_init() {
    return reinterpret_cast<lame_global_flags*>(&encoder);
}
int lame_set_in_samplerate(lame_global_flags*, int) {
    return 0;
}
int lame_set_num_channels(lame_global_flags*, int) {
    return 0;
}
int lame_set_out_samplerate(lame_global_flags*, int) {
    return 0;
}
int lame_set_mode(lame_global_flags*, MPEG_mode) {
    return 0;
}
int lame_set_VBR(lame_global_flags*, vbr_mode) {
    return 0;
}
int lame_set_brate(lame_global_flags*, int) {
    return 0;
}
int lame_set_emphasis(lame_global_flags*, int) {
    return 0;
}
int lame_set_extension(lame_global_flags*, int) {
    return 0;
}
int lame_set_error_protection(lame_global_flags*, int) {
    return 0;
}
int lame_set_copyright(lame_global_flags*, int) {
    return 0;
}
int lame_set_original(lame_global_flags*, int) {
    return 0;
}
int lame_set_bWriteVbrTag(lame_global_flags*, int) {
    return 0;
}
int lame_set_disable_reservoir(lame_global_flags*, int) {
    return 0;
}
int lame_set_strict_ISO(lame_global_flags*, int) {
    return 0;
}
void lame_set_write_id3tag_automatic(lame_global_flags*, int) {}
int lame_init_params(lame_global_flags*) {
    return -1;
}
int lame_encode_buffer_interleaved(lame_global_flags*, short int[], int, unsigned char*, int) {
    return -1;
}
#ifndef LACKS_ENCODE_FLUSH
int lame_encode_flush(lame_global_flags*, unsigned char*, int) {
    return -1;
}
#endif
int lame_close(lame_global_flags*) {
    return 0;
}
