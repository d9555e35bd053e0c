// SPDX-License-Identifier: GPL-3.0-or-later
// The properties of the PNG import, shared by the fuzz target and the zqconv
// replay test; all in memory. The import either refuses with a known code
// and one sentence (no line end), or gives a picture that has the PNG's
// width and height within 640 x 400, levels and pixels 0 to 15, and comes
// back the same through ZQ to PNG and PNG to ZQ again. A small PNG that is
// refused for its colours or transparency is quantized too: at most the
// colours asked for, the same size.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture/zq_format.h"
#include "fuzz/fuzz_check.h"
#include "picture/png_import.h"

inline unsigned png_import_be32(const uint8_t *p) {
    return (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
           (static_cast<unsigned>(p[2]) << 8) | p[3];
}

inline uint32_t png_import_crc32(const uint8_t *p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Recomputes the CRC of every whole chunk after the signature, so that a
// mutated chunk reaches the decoder instead of stopping at its CRC (corrupt
// CRCs are PngSuite's x*.png, replayed as they are).
inline std::string png_import_fix_crcs(const uint8_t *png, size_t n) {
    std::string out(reinterpret_cast<const char *>(png), n);
    uint8_t *p = reinterpret_cast<uint8_t *>(out.data());
    size_t at = 8;
    while (at + 12 <= n) {
        size_t len = png_import_be32(p + at);
        if (len > n - at - 12) break;
        uint32_t crc = png_import_crc32(p + at + 4, len + 4);
        for (int k = 0; k < 4; k++) p[at + 8 + len + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
        at += 12 + len;
    }
    return out;
}

// The PNG that an input stands for: the input itself, or when its last byte
// is odd the input with its chunk CRCs made right (every whole PNG ends in
// IEND's CRC, whose last byte 0x82 is even).
inline std::string png_import_input(const uint8_t *data, size_t n) {
    if (n && (data[n - 1] & 1)) return png_import_fix_crcs(data, n);
    return std::string(reinterpret_cast<const char *>(data), n);
}

// A refusal of png[0..n) under opt: one line, and a reason that holds of
// the input: no signature exactly when the code says so, too large only for
// a header that asks for more than 640 x 400, colours and transparency only
// on the exact path, a failed quantizing only when quantizing.
inline void png_import_check_refusal(const png_import_result &r, const uint8_t *png, size_t n,
                                     const png_import_options &opt) {
    FUZZ_CHECK(r.code > PNG_IMPORT_OK && r.code <= PNG_IMPORT_LIMIT);
    FUZZ_CHECK(!r.message.empty());
    FUZZ_CHECK(r.message.find('\n') == std::string::npos);
    const bool signed_png = n >= 8 && std::memcmp(png, "\x89PNG\r\n\x1a\n", 8) == 0;
    FUZZ_CHECK((r.code == PNG_IMPORT_NOT_PNG) == !signed_png);
    if (r.code == PNG_IMPORT_TOO_LARGE)
        FUZZ_CHECK(n >= 24 && (png_import_be32(png + 16) > ZQ_MAX_W || png_import_be32(png + 20) > ZQ_MAX_H));
    if (r.code == PNG_IMPORT_TOO_MANY_COLOURS || r.code == PNG_IMPORT_TRANSPARENT) FUZZ_CHECK(!opt.quantize);
    if (r.code == PNG_IMPORT_QUANTIZE_FAILED) FUZZ_CHECK(opt.quantize);
}

inline void png_import_check_picture(const zq_picture &pic, const uint8_t *png, size_t n) {
    FUZZ_CHECK(n >= 24);  // a PNG that converts has its IHDR at offset 16
    FUZZ_CHECK(static_cast<unsigned>(pic.width) == png_import_be32(png + 16));
    FUZZ_CHECK(static_cast<unsigned>(pic.height) == png_import_be32(png + 20));
    FUZZ_CHECK(pic.width >= 1 && pic.width <= ZQ_MAX_W && pic.height >= 1 && pic.height <= ZQ_MAX_H);
    for (int i = 0; i < ZQ_COLOURS; i++)
        for (int c = 0; c < 3; c++) FUZZ_CHECK(pic.palette[i][c] <= ZQ_LEVEL_MAX);
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++) FUZZ_CHECK(pic.pixels[y][x] < ZQ_COLOURS);
}

inline void png_import_check(const uint8_t *png, size_t n) {
    static zq_picture pic, again;
    png_import_options exact;
    png_import_result r;
    if (!png_import(png, n, exact, &pic, &r)) {
        png_import_check_refusal(r, png, n, exact);
        if ((r.code != PNG_IMPORT_TOO_MANY_COLOURS && r.code != PNG_IMPORT_TRANSPARENT) ||
            r.source_width * r.source_height > 64 * 64)
            return;
        png_import_options q;
        q.quantize = true;
        q.colours = 2 + static_cast<int>(n % 15);
        q.dither = (n & 16) != 0;
        q.speed = 8;
        if (!png_import(png, n, q, &pic, &r)) {
            png_import_check_refusal(r, png, n, q);
            return;
        }
        png_import_check_picture(pic, png, n);
        FUZZ_CHECK(r.colours >= 1 && r.colours <= q.colours);
        FUZZ_CHECK(r.quantized && r.quality >= -1 && r.quality <= 100);
        return;
    }
    FUZZ_CHECK(r.code == PNG_IMPORT_OK && r.message.empty() && !r.quantized);
    png_import_check_picture(pic, png, n);

    std::vector<uint8_t> back;
    std::string why;
    FUZZ_CHECK(png_export(pic, &back, &why));
    FUZZ_CHECK(png_import(back.data(), back.size(), exact, &again, &r));
    FUZZ_CHECK(zq_encode(again) == zq_encode(pic));
}
