// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's state, all of it in one struct: the run's settings, the
// palettes, the selection, the menu bar and the strip of picture rows under
// it, and the key loop's quit flag. `editor` is the running program's; its
// start values are the members' own, so `editor = editor_state{}` puts a
// run's start back (the tests' fixture does).
#pragma once
#include <cstdint>

#include "palette/palette_store.h"
#include "settings/settings.h"

constexpr int MENU_ROW_BOTTOM = 23;     // the bar's first text row at the start
constexpr int ATTR_NORMAL = 37;         // white: the bar's text attribute
constexpr int STRIP_IMAGE_SIZE = 16000;  // bytes of the saved strip (head and pixels)

struct editor_state {
    // The run's settings: set by the command-line options (app/morventa.cpp);
    // the M command types into zq_name and a load rebuilds it.
    char zq_name[NAME_SIZE] = "test.zq";   // picture file
    char out_name[NAME_SIZE] = "test.mml";  // script file
    int16_t channel_count = 6;              // channels: rests per frame, or the sync channel
    int16_t sync_mode = 0;                  // 0 plain form, 1 synchronised form

    // The palettes.
    Palette cur_palette{};  // the palette being edited, shown and written
    Palette org_palette{};  // the palette stored with O, start of the palette change

    // The selection: display slot 0..15, moved by 4 and 6, shown by the readout.
    int16_t sel_slot = 0;

    // The menu bar (console/menu_bar.h).
    int16_t menu_row = MENU_ROW_BOTTOM;  // text row of the bar's first row: 23 or 1
    int16_t text_attr = ATTR_NORMAL;     // 37, white
    unsigned char strip_image[STRIP_IMAGE_SIZE]{};  // the picture rows under the bar, as getimage saved them

    // The displayer run by the last picture load drew its picture (so the
    // M command's strip holds the picture's rows).
    bool picture_shown = false;
    // Q or Escape ends the key loop after its refresh.
    bool quit_asked = false;
};

extern editor_state editor;
