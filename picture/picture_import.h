// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of every format zqconv reads to ZQ pictures. The format is told
// by the file's first bytes; PNG goes to png_import, any other through its
// decoder (picture_decode.h), whose rows are kept whole when the picture
// fits or fitted as they come (fit.h), then converted under the same rules
// as an 8-bit RGBA PNG.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/picture_decode.h"
#include "picture/png_import.h"

struct picture_format {
    const char *type;    // the short name the size reader takes ("JPG", "TIF"...)
    const char *name;    // for the user ("JPEG")
    const char *module;  // the module its decoder lives in, or null when it is the program's own
    const char *entry;   // the module's entry
    picture_decoder own; // the program's own decoder (null for a module's)
};

// Every format, in the order the user is told them.
extern const picture_format PICTURE_FORMATS[];
extern const int PICTURE_FORMAT_COUNT;
// "PNG, JPEG, WebP, GIF, BMP, TIFF, TGA or QOI"
extern const char PICTURE_FORMATS_READ[];

// The format of a file by its first bytes (n of them, at least 16 when the
// file has them): TGA, which has no signature, by the ending .tga of name,
// and a name ending in .png is read as a PNG whatever it holds (the PNG
// reader says what is wrong). Null: none of them.
const picture_format *picture_format_of(const uint8_t *head, size_t n, const char *name);
// Whether name ends in tail (lower case), ASCII case aside, with at least
// one byte before it.
bool name_ends_with(const char *name, const char *tail);

// The picture in data[0..n), decoded by decode (its format's), into *pic
// under opt; false with the refusal in *result. format names the format in
// messages. Reads nothing outside data; writes *pic only on success.
bool picture_import(const uint8_t *data, size_t n, picture_decoder decode, const picture_format &format,
                    const png_import_options &opt, zq_picture *pic, png_import_result *result);
