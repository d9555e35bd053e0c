// Glyphs of the PC-98 look: 8 x 16 single-byte and 16 x 16 double-byte.
#pragma once
#include <cstdint>

// 16 rows of 8 pixels, bit 7 the leftmost. Loaded on first use.
const uint8_t *glyph_single(uint8_t code);
// 16 rows of 16 pixels, bit 15 the leftmost, for a Shift-JIS pair. A code the
// font lacks gives a box.
const uint16_t *glyph_double(uint8_t lead, uint8_t trail);
