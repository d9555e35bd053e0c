// SPDX-License-Identifier: GPL-3.0-or-later
// The ZQ picture format: signature, palette block, picture body.
//
// Offset  Size        Content
// 0       3           signature 'Z' 'Q' 0x1A
// 3       48          palette block: 16 entries of red, green, blue levels
// 51      2           width, 16-bit little-endian, 1..640
// 53      2           height, 16-bit little-endian, 1..400
// 55      h*(w+1)/2   pixels, two per byte, high nibble first, rows top to
//                     bottom; the file ends right after the last row
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct gfx_block;

constexpr uint8_t ZQ_SIGNATURE[3] = {'Z', 'Q', 0x1A};
constexpr int ZQ_COLOURS = 16;    // palette entries (the machine's registers)
constexpr int ZQ_LEVEL_MAX = 15;  // a level's largest value as shown; a file may hold more
constexpr size_t ZQ_PALETTE_OFFSET = sizeof ZQ_SIGNATURE;                    // 3
constexpr size_t ZQ_PALETTE_SIZE = 3 * ZQ_COLOURS;                           // 48
constexpr size_t ZQ_BODY_OFFSET = ZQ_PALETTE_OFFSET + ZQ_PALETTE_SIZE;       // 51: width and height
constexpr size_t ZQ_PIXELS_OFFSET = ZQ_BODY_OFFSET + 4;                      // 55
static_assert(ZQ_PALETTE_OFFSET == 3 && ZQ_BODY_OFFSET == 51 && ZQ_PIXELS_OFFSET == 55);
constexpr int ZQ_MAX_W = 640;
constexpr int ZQ_MAX_H = 400;
constexpr size_t ZQ_MAX_FILE_SIZE = ZQ_PIXELS_OFFSET + ZQ_MAX_H * ((ZQ_MAX_W + 1) / 2);

struct zq_picture {
    int width;                             // 1..ZQ_MAX_W
    int height;                            // 1..ZQ_MAX_H
    uint8_t palette[ZQ_COLOURS][3];        // red, green, blue per palette number, as in the file
    uint8_t pixels[ZQ_MAX_H][ZQ_MAX_W];    // palette number 0..15; width x height used
};

// Bytes of one pixel row, and of a whole file, for a picture of w x h.
constexpr size_t zq_row_bytes(int w) { return static_cast<size_t>(w + 1) / 2; }
constexpr size_t zq_file_size(int w, int h) {
    return ZQ_PIXELS_OFFSET + static_cast<size_t>(h) * zq_row_bytes(w);
}

// Why a file is no ZQ picture; each code has its short name and its
// sentence (zq_format.cpp).
enum zq_decode_code {
    ZQ_DECODE_OK = 0,
    ZQ_DECODE_NO_SIGNATURE,  // "no-signature": not ZQ 1A at offset 0
    ZQ_DECODE_NO_SIZE,       // "no-size": the file ends before the width and height are whole
    ZQ_DECODE_BAD_SIZE,      // "bad-size": outside 1 x 1 to 640 x 400
    ZQ_DECODE_CUT_SHORT,     // "cut-short": the file ends inside its pixels
    ZQ_DECODE_EXTRA_BYTES,   // "extra-bytes": bytes follow the last row
};
const char *zq_decode_code_name(zq_decode_code code);

// Decodes a whole file held in data[0..n). Reads nothing outside it. On
// failure returns false with the code's sentence, one line (no line end),
// in *error and the code in *code (either may be null).
bool zq_decode(const uint8_t *data, size_t n, zq_picture *pic, std::string *error, zq_decode_code *code = nullptr);

// Encodes pic (its width and height must be in range) as a whole file.
std::vector<uint8_t> zq_encode(const zq_picture &pic);

// Draws pic from the top left corner of the graphics plane g: the whole
// plane is first set to palette number 0, the registers take the palette
// (levels above 15 count as 15), and the serial is bumped.
void zq_draw(const zq_picture &pic, gfx_block *g);
