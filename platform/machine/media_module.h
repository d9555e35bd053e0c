// SPDX-License-Identifier: GPL-3.0-or-later
// The media module (morventa-media.so): the screen font's glyphs (FreeType)
// and PNG output (libpng), for the programs that start often and need them
// seldom. morventa and zq.exe load it at the first glyph or screenshot, so
// a plain start maps neither library; every other program links them in.
#pragma once
#include <cstdint>

constexpr const char MEDIA_MODULE_ENTRY[] = "morventa_media_v1";  // the module's function giving its table

// What the module offers: the functions of font.h and png_out.h.
struct media_table {
    const uint8_t *(*glyph_single)(uint8_t code);
    const uint16_t *(*glyph_double)(uint8_t lead, uint8_t trail);
    void (*font_reset)(void);
    bool (*write_png_rgb)(const char *path, const uint8_t *rgb, int w, int h);
};
