// SPDX-License-Identifier: GPL-3.0-or-later
// Levels (0 to 15) and the samples of other formats.
#pragma once
#include <cstdint>

// A sample of maxval (255 for 8 bits, 65535 for 16, 1, 3 or 15 for grey of
// fewer bits) as a 4-bit level, rounded: (v x 15 + maxval / 2) / maxval. For
// 8 bits this is the level v / 17 nearest to v.
inline uint8_t level_from_sample(unsigned v, unsigned maxval) {
    return static_cast<uint8_t>((v * 15ul + maxval / 2) / maxval);
}

// An 8-bit sample c of alpha a laid over the background's bg, rounded.
inline uint8_t over(unsigned c, unsigned a, unsigned bg) {
    return static_cast<uint8_t>(a == 255 ? c : (c * a + bg * (255 - a) + 127) / 255);
}
