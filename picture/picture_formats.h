// SPDX-License-Identifier: GPL-3.0-or-later
// The picture formats zqconv reads, one row each: how a file is told to be
// of it, the size its headers declare, and what decodes it. Adding a format
// is its row in PICTURE_FORMATS (picture_formats.cpp), its size reader
// (picture_size.cpp), its decoder (a module of its own, or a small reader
// in small_formats.cpp) and its texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/picture_decode.h"

struct png_import_options;
struct png_import_result;
struct zq_picture;

struct picture_format {
    const char *type;    // the short name the size reader takes ("JPG", "TIF"...)
    const char *name;    // for the user ("JPEG")
    // True when the file's first n bytes (at least 16 when it has them)
    // carry the format's signature.
    bool (*signed_as)(const uint8_t *head, size_t n);
    // Taken by this ending (lower case) when no row's signature matches:
    // TGA has none, and a .png that lacks its signature is still read as
    // a PNG (its reader says what is wrong). Null: by signature alone.
    const char *ending;
    // The width and height the headers declare (picture_size.h); null when
    // the importer reads them as it goes.
    bool (*size)(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
    // The decoder: the program's own (own), or the entry of a module
    // (module, entry), loaded only for this format (or linked in,
    // picture_codec_linked); import_file instead for a format read from
    // the open file in blocks (PNG).
    picture_decoder own;
    const char *module;
    const char *entry;
    bool (*import_file)(int fd, uint64_t size, const png_import_options &opt, zq_picture *pic,
                        png_import_result *result);
};

// Every format, in the order the user is told them.
extern const picture_format PICTURE_FORMATS[];
extern const int PICTURE_FORMAT_COUNT;
// The names as the user is told them: "PNG, JPEG, WebP, GIF, BMP, TIFF, TGA or QOI".
std::string picture_formats_read();

// The format of a file by its first bytes (n of them, at least 16 when the
// file has them), else by the ending of name. Null: none of them.
const picture_format *picture_format_of(const uint8_t *head, size_t n, const char *name);
// The row of a type ("JPG"); null when none has it.
const picture_format *picture_format_of_type(const char *type);
// Whether name ends in tail (lower case), ASCII case aside, with at least
// one byte before it.
bool name_ends_with(const char *name, const char *tail);

// The decoders linked into this program (mv_picture_codecs) by their
// module entry's name; null for an entry not linked in.
picture_decoder picture_codec_linked(const char *entry);
