// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders of mv_picture_codecs by their module entry's name, for a
// program that links them in instead of loading their modules.
#include <cstring>

#include "picture/picture_formats.h"

picture_decoder picture_codec_linked(const char *entry) {
    static const struct {
        const char *entry;
        picture_decoder decode;
    } LINKED[] = {{PICTURE_JPEG_ENTRY, zqconv_decode_jpeg_v1},
                  {PICTURE_WEBP_ENTRY, zqconv_decode_webp_v1},
                  {PICTURE_TIFF_ENTRY, zqconv_decode_tiff_v1},
                  {PICTURE_GIF_ENTRY, zqconv_decode_gif_v1}};
    for (const auto &l : LINKED)
        if (entry && std::strcmp(l.entry, entry) == 0) return l.decode;
    return nullptr;
}
