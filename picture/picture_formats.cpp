// SPDX-License-Identifier: GPL-3.0-or-later
// The table of picture formats (see picture_formats.h) and the look-ups
// made from it.
#include "picture/picture_formats.h"

#include <cstring>

#include "picture/picture_size.h"
#include "picture/png_import.h"

namespace {

// Tells a picture's format from its first bytes, or failing that from its name's ending, and hands
// back the table row that says how to size and decode it. The signature tests share one prefix
// check that looks at the length before comparing, so a short head simply fails to match. The
// look-ups walk the one table in order and return pointers to its static rows, which callers must
// not free.
bool starts(const uint8_t *h, size_t n, const char *sig, size_t k) { return n >= k && std::memcmp(h, sig, k) == 0; }

// 89 P N G CR LF 1A LF
bool signed_png(const uint8_t *h, size_t n) { return starts(h, n, "\x89PNG\r\n\x1a\n", 8); }
// SOI and the next marker's FF
bool signed_jpeg(const uint8_t *h, size_t n) { return starts(h, n, "\xff\xd8\xff", 3); }
// RIFF, its size, WEBP
bool signed_webp(const uint8_t *h, size_t n) {
    // Bytes 4 to 7 hold the size and are not compared, but the head must reach 12 bytes before
    // offset 8 is read.
    return starts(h, n, "RIFF", 4) && n >= 12 && std::memcmp(h + 8, "WEBP", 4) == 0;
}
bool signed_gif(const uint8_t *h, size_t n) { return starts(h, n, "GIF87a", 6) || starts(h, n, "GIF89a", 6); }
bool signed_bmp(const uint8_t *h, size_t n) { return starts(h, n, "BM", 2); }
// the byte order, then 42 in it
bool signed_tiff(const uint8_t *h, size_t n) { return starts(h, n, "II*\0", 4) || starts(h, n, "MM\0*", 4); }
// Lets the signature pass call signed_as on each row without a null check.
bool signed_none(const uint8_t *, size_t) { return false; }
bool signed_qoi(const uint8_t *h, size_t n) { return starts(h, n, "qoif", 4); }

}  // namespace

// Row order is both the order the names are told in and the order signatures are tried. Each row
// fills one way of decoding: own, module with entry, or import_file.
const picture_format PICTURE_FORMATS[] = {
    {"PNG", "PNG", signed_png, ".png", nullptr, nullptr, nullptr, nullptr, png_import_file},
    {"JPG", "JPEG", signed_jpeg, nullptr, jpeg_size, nullptr, "zqconv-jpeg.so", PICTURE_JPEG_ENTRY, nullptr},
    {"WEBP", "WebP", signed_webp, nullptr, webp_size, nullptr, "zqconv-webp.so", PICTURE_WEBP_ENTRY, nullptr},
    {"GIF", "GIF", signed_gif, nullptr, gif_size, nullptr, "zqconv-gif.so", PICTURE_GIF_ENTRY, nullptr},
    {"BMP", "BMP", signed_bmp, nullptr, bmp_size, picture_decode_bmp, nullptr, nullptr, nullptr},
    {"TIF", "TIFF", signed_tiff, nullptr, tiff_size, nullptr, "zqconv-tiff.so", PICTURE_TIFF_ENTRY, nullptr},
    {"TGA", "TGA", signed_none, ".tga", tga_size, picture_decode_tga, nullptr, nullptr, nullptr},
    {"QOI", "QOI", signed_qoi, nullptr, qoi_size, picture_decode_qoi, nullptr, nullptr, nullptr},
};
const int PICTURE_FORMAT_COUNT = sizeof PICTURE_FORMATS / sizeof PICTURE_FORMATS[0];

std::string picture_formats_read() {
    std::string s;
    // With 8 rows, row 0 gets no separator, rows 1 to 6 a comma and row 7 the " or ".
    for (int i = 0; i < PICTURE_FORMAT_COUNT; i++)
        s += std::string(i == 0 ? "" : i == PICTURE_FORMAT_COUNT - 1 ? " or " : ", ") + PICTURE_FORMATS[i].name;
    return s;
}

const picture_format *picture_format_of_type(const char *type) {
    for (const picture_format &f : PICTURE_FORMATS)
        if (std::strcmp(f.type, type) == 0) return &f;
    return nullptr;
}

bool name_ends_with(const char *s, const char *tail) {
    const size_t n = std::strlen(s), k = std::strlen(tail);
    // Equal lengths fail too, so a file named just ".png" has no ending.
    if (n <= k) return false;
    for (size_t i = 0; i < k; i++) {
        char c = s[n - k + i];
        // Only the name's byte is lowered; a tail holding capitals would never match.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

const picture_format *picture_format_of(const uint8_t *head, size_t n, const char *name) {
    // Signatures are tried over the whole table before any ending, so a JPEG named x.png is still
    // taken as a JPEG.
    for (const picture_format &f : PICTURE_FORMATS)
        if (f.signed_as(head, n)) return &f;
    for (const picture_format &f : PICTURE_FORMATS)
        if (name && f.ending && name_ends_with(name, f.ending)) return &f;
    return nullptr;
}
