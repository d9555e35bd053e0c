// SPDX-License-Identifier: GPL-3.0-or-later
// The palette model: the table between palette numbers and drawing
// colours, the level digits, and the sending of the current palette to the
// display.
#include "palette/palette_store.h"

#include "palette/editor_state.h"
#include "platform/display/bgi.h"

// A palette entry is a drawing colour's register.
static_assert(PALETTE_SIZE == DISPLAY_COLOURS && LEVEL_MAX == DISPLAY_LEVEL_MAX);

const char hex_digit[PALETTE_SIZE][2] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                          "8", "9", "A", "B", "C", "D", "E", "F"};

// Palette number i goes out as drawing colour slot_map[i], which the display
// shows through register slot_map[slot_map[i]] = i. Levels go out as held;
// the display limits them to 0..15.
void apply_palette(void) {
    for (int i = 0; i < PALETTE_SIZE; i++) {
        const PaletteEntry &e = editor.cur_palette[i];
        setrgbpalette(slot_map[i], e.red, e.green, e.blue);
    }
}

void store_original(void) { editor.org_palette = editor.cur_palette; }
