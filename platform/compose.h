// Composition of the screen: graphics plane through the registers, text
// plane glyphs in their attribute colours on top.
#pragma once
#include <cstdint>

void compose_rgb24(uint8_t *out);                 // SCREEN_W * SCREEN_H * 3 bytes, R G B
void compose_xrgb32(uint32_t *out, int pitch);    // pitch in pixels; 0x00RRGGBB
uint32_t attr_rgb(int attr);                      // attribute 30..37 as 0x00RRGGBB

#include <string>
struct text_plane;
// The text plane as UTF-8: 25 lines, trailing blanks removed, LF after each.
std::string text_dump_utf8(const text_plane &tp);
