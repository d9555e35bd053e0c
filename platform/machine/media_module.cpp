// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the media module (morventa-media.so): the programs find the
// table of its functions by this name after loading it.
#include "platform/machine/font.h"
#include "platform/machine/media_module.h"
#include "platform/machine/png_out.h"

namespace {

const media_table TABLE = {glyph_single, glyph_double, font_reset, write_png_rgb};

}  // namespace

extern "C" __attribute__((visibility("default"))) const media_table *morventa_media_v1(void) { return &TABLE; }
