// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of font.h and png_out.h in the programs that take them from
// the media module: each call goes to the module, loaded at the first one.
// Without the module, glyphs are boxes and a PNG cannot be written (the
// loader has said why, once).
#include "platform/machine/font.h"
#include "platform/machine/media_module.h"
#include "platform/machine/png_out.h"
#include "platform/process/module.h"

#ifndef MV_MEDIA_MODULE_NAME
#define MV_MEDIA_MODULE_NAME "morventa-media.so"
#endif

namespace {

const media_table *load(void) {
    using entry_fn = const media_table *(*)(void);
    auto entry = reinterpret_cast<entry_fn>(module_entry(MV_MEDIA_MODULE_NAME, MEDIA_MODULE_ENTRY));
    return entry ? entry() : nullptr;
}

const media_table *media(void) {
    static const media_table *const table = load();  // once, whichever thread asks first
    return table;
}

}  // namespace

const uint8_t *glyph_single(uint8_t code) {
    const media_table *m = media();
    return m ? m->glyph_single(code) : GLYPH_BOX_SINGLE;
}

const uint16_t *glyph_double(uint8_t lead, uint8_t trail) {
    const media_table *m = media();
    return m ? m->glyph_double(lead, trail) : GLYPH_BOX_DOUBLE;
}


void font_reset(void) {
    if (const media_table *m = media()) m->font_reset();
}

bool write_png_rgb(const char *path, const uint8_t *rgb, int w, int h) {
    const media_table *m = media();
    return m && m->write_png_rgb(path, rgb, w, h);
}
