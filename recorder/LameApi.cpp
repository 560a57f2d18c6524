/*
 * Fills a table of function pointers by looking up names in a library the caller has loaded. A
 * helper makes one lookup and words the error; the public function chains the lookups and stops at
 * the first failure, so the error names that entry.
 */
#include "LameApi.h"

#include <QLibrary>

namespace {

// The pointer type is deduced from the field passed in, so nothing ties it to the name: a name
// paired with the wrong field would still compile.
template <typename Function>
bool Resolve(QLibrary& library, const char* name, Function& entry, QString& error) {
    entry = reinterpret_cast<Function>(library.resolve(name));
    if (!entry) {
        // One arg() call fills both places, so a "%2" within the library's path is not taken for a
        // placeholder.
        error =
            QStringLiteral("%1 has no entry point %2").arg(library.fileName(), QLatin1String(name));
    }
    return entry != nullptr;
}

}  // namespace

bool ResolveLameApi(QLibrary& library, LameApi& api, QString& error) {
    // If lame_set_mode is missing, the four fields before it are set, it is null, and the later
    // ones keep their earlier values.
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
