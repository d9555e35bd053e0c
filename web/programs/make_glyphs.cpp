// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the page's screen font: every glyph the screen can show, drawn by
// the platform's own font code (FreeType over the X fonts, the fallback by
// CP932 code point) at build time, so that the page carries one table of
// about 370 KB instead of the fonts (1.6 MB) and opens no font at its start.
// Run under node with the build machine's files.
//   make_glyphs FONT_DIR OUT
// The table (platform/machine/web/font_table.cpp reads it): "MVGLYPH1", then
// 256 single-byte glyphs (16 bytes each, bit 7 leftmost) and their 256 kinds,
// then the Shift-JIS pairs, leads 0x81..0x9F and 0xE0..0xFC by trails
// 0x40..0xFC (16 rows of 16 bits, big-endian, bit 15 leftmost) and their
// kinds. A kind is 1 for a glyph of the fonts, 2 for the box.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/font.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_glyphs FONT_DIR OUT\n");
        return 2;
    }
    setenv(FONT_DIR_ENV, argv[1], 1);
    std::string out = "MVGLYPH1";
    std::string kinds;
    for (int c = 0; c < 256; c++) {
        const uint8_t *g = glyph_single(static_cast<uint8_t>(c));
        out.append(reinterpret_cast<const char *>(g), 16);
        kinds += static_cast<char>(g == glyph_single_box() ? 2 : 1);
    }
    out += kinds;
    kinds.clear();
    for (int lead = 0x81; lead <= 0xfc; lead++) {
        if (lead > 0x9f && lead < 0xe0) continue;
        for (int trail = 0x40; trail <= 0xfc; trail++) {
            const uint16_t *g = glyph_double(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
            for (int r = 0; r < 16; r++) {
                out += static_cast<char>(g[r] >> 8);
                out += static_cast<char>(g[r] & 0xff);
            }
            kinds += static_cast<char>(g == glyph_double_box() ? 2 : 1);
        }
    }
    out += kinds;
    FILE *f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_glyphs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
