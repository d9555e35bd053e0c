// SPDX-License-Identifier: GPL-3.0-or-later
// Composition of the screen: graphics plane through the registers, text
// plane glyphs in their attribute colours on top.
#pragma once
#include <cstdint>

// The running screen (gfx, text) composed. A register level v shows as 17 v
// (levels above 15 as 15); a glyph's set pixels take the attribute colour and
// every other pixel shows the graphics plane.
void compose_rgb24(uint8_t *out);                 // SCREEN_W * SCREEN_H * 3 bytes, R G B
// pitch in pixels, at least SCREEN_W (0 means SCREEN_W; a smaller one draws nothing).
void compose_xrgb32(uint32_t *out, int pitch);    // 0x00RRGGBB
uint32_t attr_rgb(int attr);                      // attribute 30..37 as 0x00RRGGBB; others as 37

#include <string>
struct text_plane;
// The text plane as UTF-8: 25 lines, trailing blanks removed, LF after each.
std::string text_dump_utf8(const text_plane &tp);
