// SPDX-License-Identifier: GPL-3.0-or-later
// Reduction of an opaque 8-bit RGBA image to a ZQ picture: at most 16
// colours of libimagequant's choosing, all on the 4-bit grid (levels shown
// as 17 v), or a mapping onto a given palette; dithered or not.
#pragma once
#include <cstdint>
#include <string>

#include "picture/zq_format.h"

struct quantize_request {
    const uint8_t *rgba = nullptr;  // width x height pixels, 4 bytes each, alpha 255
    int width = 0, height = 0;      // within 640 x 400
    int colours = ZQ_COLOURS;       // at most this many, 2..16
    bool dither = true;
    int speed = 3;                  // 1 (best) to 10 (fastest)
    // When palette_count > 0: the pixels take palette numbers 0..count-1 of
    // these levels, and the picture's palette is these levels (0 beyond).
    uint8_t palette[ZQ_COLOURS][3] = {};
    int palette_count = 0;
};

// Fills pic; *quality is libimagequant's 0..100 for the colours (-1 when its
// speed measures none), *used the palette numbers the pixels use. False with the reason in *error.
bool quantize_to_picture(const quantize_request &q, zq_picture *pic, int *quality, int *used,
                         std::string *error);
