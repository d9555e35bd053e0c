// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' full 640 x 400 picture file: the palette every benchmark
// uses, and pixels from a pattern of the benchmark's own.
#pragma once
#include <cstdint>
#include <vector>

#include "picture/zq_format.h"

// The encoded file of a full picture whose pixel at (x, y) is pixel(x, y).
inline std::vector<uint8_t> full_picture_bytes(uint8_t (*pixel)(int x, int y)) {
    static zq_picture src;  // 256 KB: kept out of the stack
    src.width = ZQ_MAX_W;
    src.height = ZQ_MAX_H;
    for (int i = 0; i < ZQ_COLOURS; i++)
        for (int c = 0; c < 3; c++) src.palette[i][c] = static_cast<uint8_t>((i + 5 * c) & 15);
    for (int y = 0; y < ZQ_MAX_H; y++)
        for (int x = 0; x < ZQ_MAX_W; x++) src.pixels[y][x] = pixel(x, y);
    return zq_encode(src);
}
