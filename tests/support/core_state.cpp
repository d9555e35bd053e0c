// SPDX-License-Identifier: GPL-3.0-or-later
// The program's static state put back for in-process tests.
#include "support/core_state.h"

#include <cstring>

#include "app/settings.h"
#include "console/editor.h"
#include "console/menu_bar.h"
#include "palette/palette_store.h"

// Writes the defaults into globals that tests change, such as channel_count, sync_mode and both
// palettes, so that a call between tests keeps one test's values out of the next.
void reset_core_state(void) {
    strcpy(zq_name, DEFAULT_ZQ_NAME);
    strcpy(out_name, DEFAULT_OUT_NAME);
    channel_count = DEFAULT_CHANNEL_COUNT;
    sync_mode = 0;
    cur_palette = Palette{};
    org_palette = Palette{};
    sel_slot = 0;
    menu_row = MENU_ROW_BOTTOM;
    text_attr = 37;
    memset(strip_image, 0, sizeof strip_image);
}
