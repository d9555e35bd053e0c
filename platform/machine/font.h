// SPDX-License-Identifier: GPL-3.0-or-later
// Glyphs of the PC-98 look: 8 x 16 single-byte and 16 x 16 double-byte.
#pragma once
#include <cstdint>

#include <string>

// Font files, looked for in MORVENTA_FONT_DIR when set (and not empty), else
// in the host's folder (font_dir_default: FONT_DIR_DEFAULT on POSIX, the
// program's own folder on Windows). A missing file gives boxes in place of
// its glyphs and a warning on standard error, one line per run at most.
constexpr const char FONT_DIR_ENV[] = "MORVENTA_FONT_DIR";
constexpr const char FONT_DIR_DEFAULT[] = "/usr/share/fonts/X11/misc";
std::string font_dir_default(void);
constexpr const char FONT_SINGLE_FILE[] = "shnm8x16r.pcf.gz";  // JIS X 0201, 8 x 16
constexpr const char FONT_DOUBLE_FILE[] = "shnmk16.pcf.gz";    // JIS X 0208, 16 x 16
// For the double-byte codes the 16 x 16 face lacks, by Unicode code point.
constexpr const char FONT_FALLBACK_FILE[] = "unifont.pcf.gz";

// Boxes for codes the fonts lack: outlines, so that a missing character
// still takes its place in the line.
inline constexpr uint8_t GLYPH_BOX_SINGLE[16] = {
    0x00, 0x00, 0x7e, 0x42, 0x42, 0x42, 0x42, 0x42,
    0x42, 0x42, 0x42, 0x42, 0x42, 0x7e, 0x00, 0x00,
};
inline constexpr uint16_t GLYPH_BOX_DOUBLE[16] = {
    0x0000, 0x0000, 0x3ffc, 0x2004, 0x2004, 0x2004, 0x2004, 0x2004,
    0x2004, 0x2004, 0x2004, 0x2004, 0x2004, 0x3ffc, 0x0000, 0x0000,
};

// 16 rows of 8 pixels, bit 7 the leftmost. A code the font lacks gives a box.
// The fonts are opened at the first call; each glyph is read once and kept.
const uint8_t *glyph_single(uint8_t code);
// 16 rows of 16 pixels, bit 15 the leftmost, for a Shift-JIS pair: from the
// 16 x 16 face, else from the fallback face by the pair's CP932 code point
// (centred when that glyph is 8 wide). A code neither has gives a box.
const uint16_t *glyph_double(uint8_t lead, uint8_t trail);
// The boxes shown for codes the fonts lack.
inline const uint8_t *glyph_single_box(void) { return GLYPH_BOX_SINGLE; }
inline const uint16_t *glyph_double_box(void) { return GLYPH_BOX_DOUBLE; }
// JIS X 0208 code (row and cell each 0x21..0x7E) of a Shift-JIS pair; 0 when
// the pair lies outside JIS X 0208.
uint16_t sjis_to_jis(uint8_t lead, uint8_t trail);
// Closes the fonts and forgets every glyph: the next call opens the fonts
// again, reading the environment anew. For tests.
void font_reset(void);
