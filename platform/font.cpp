// Glyphs from the Shinonome fonts.
#include "platform/font.h"

static const uint8_t blank8[16] = {};
static const uint16_t blank16[16] = {};
const uint8_t *glyph_single(uint8_t) { return blank8; }
const uint16_t *glyph_double(uint8_t, uint8_t) { return blank16; }
