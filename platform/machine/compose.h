// SPDX-License-Identifier: GPL-3.0-or-later
// Composition of the screen: graphics plane through the registers, text
// plane glyphs in their attribute colours on top.
#pragma once
#include <cstdint>
#include <string>

struct screen;
struct text_plane;

// A screen composed: its graphics plane through its registers, its text
// plane on top. A register level v shows as 17 v (levels above 15 as 15); a
// glyph's set pixels take the attribute colour and every other pixel shows
// the graphics plane (black where the screen has no block).
void compose_rgb24(const screen &s, uint8_t *out);               // SCREEN_W * SCREEN_H * 3 bytes, R G B
// pitch in pixels, at least SCREEN_W (0 means SCREEN_W; a smaller one draws nothing).
void compose_xrgb32(const screen &s, uint32_t *out, int pitch);  // 0x00RRGGBB
uint32_t attr_rgb(int attr);  // attribute 30..37 as 0x00RRGGBB; others as 37

// The text plane as UTF-8: 25 lines, trailing blanks removed, LF after each.
std::string text_dump_utf8(const text_plane &tp);
