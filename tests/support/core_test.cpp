// SPDX-License-Identifier: GPL-3.0-or-later
// The program's static state put back for in-process tests.
#include "support/core_test.h"

#include <cstring>

#include "console/menu_bar.h"
#include "palette/palette_store.h"
#include "platform/machine/key_queue.h"
#include "platform/machine/screen.h"
#include "settings/settings.h"

void reset_core_state(void) {
    settings_reset();
    cur_palette = Palette{};
    org_palette = Palette{};
    sel_slot = 0;
    menu_row = MENU_ROW_BOTTOM;
    text_attr = ATTR_NORMAL;
    memset(strip_image, 0, sizeof strip_image);
    pc98 = machine_start(pc98);  // the key queue, the text plane, the pointer, the drawing state, the phase
}

void push_keys(const std::string &keys) {
    key_queue_push(reinterpret_cast<const uint8_t *>(keys.data()), keys.size());
}
