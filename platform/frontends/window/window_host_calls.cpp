// SPDX-License-Identifier: GPL-3.0-or-later
// In the window module only: the calls of frontend.h that the window makes,
// each through the table the program handed the entry (window_module.cpp),
// so the module takes nothing from the program by name. The window linked
// in (the tests, Windows) calls the functions themselves.
#include "platform/frontends/window/window.h"

const frontend_host *window_host;

frontend_serials frontend_screen_serials(void) { return window_host->screen_serials(); }
void frontend_compose(uint32_t *out, int pitch) { window_host->compose(out, pitch); }
void frontend_cursor(int *row, int *col) { window_host->cursor(row, col); }
int frontend_glyph(uint32_t code_point, uint16_t rows[FRONTEND_CELL_H]) { return window_host->glyph(code_point, rows); }
void frontend_push_keys(const uint8_t *bytes, size_t n) { window_host->push_keys(bytes, n); }
bool frontend_keys_waiting(void) { return window_host->keys_waiting(); }
void frontend_drop_keys(void) { window_host->drop_keys(); }
size_t frontend_push_text(const char *utf8) { return window_host->push_text(utf8); }
const char *frontend_drop_file(const char *path_utf8, bool key_loop_waits) {
    return window_host->drop_file(path_utf8, key_loop_waits);
}
const char *frontend_title(void) { return window_host->title(); }
frontend_pointer_view frontend_pointer(void) { return window_host->pointer(); }
const frontend_pointer_map *frontend_get_pointer_map(void) { return window_host->get_pointer_map(); }
int frontend_slot_at(int x, int y) { return window_host->slot_at(x, y); }
void frontend_set_signal_wake(void (*wake)(void)) { window_host->set_signal_wake(wake); }
void frontend_end_if_signalled(void) { window_host->end_if_signalled(); }
