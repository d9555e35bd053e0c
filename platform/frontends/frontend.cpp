// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the frontend from MORVENTA_VIDEO: the window ("window" or unset),
// headless, or none (any other value: the graphics start fails as on a
// machine without the display), with the window module loaded when first
// chosen (window_load.cpp); and what the machine offers its frontends,
// the pointer's view of the editor's key loop among it.
#include "platform/frontends/frontend_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/compose.h"
#include "platform/machine/font.h"
#include "platform/machine/key_queue.h"
#include "platform/machine/screen.h"
#include "platform/process/exit_work.h"
#include "platform/text/sjis.h"
#include "platform/text/sjis_bytes.h"

static_assert(FRONTEND_SCREEN_W == SCREEN_W && FRONTEND_SCREEN_H == SCREEN_H);
static_assert(FRONTEND_TEXT_COLS == TEXT_COLS && FRONTEND_TEXT_ROWS == TEXT_ROWS);
static_assert(FRONTEND_CELL_W == CELL_W && FRONTEND_CELL_H == CELL_H);

namespace {

int no_display_open(void) { return FRONTEND_NO_DISPLAY; }
bool no_display_wait_key(void) { return false; }
void nothing(void) {}
void nothing_on(bool) {}

// What stands for a display that is not there.
const frontend no_display_frontend = {
    "none", no_display_open, nothing, no_display_wait_key, nothing_on, nothing_on,
};

const frontend *window_fe;  // registered stand-in for the window
bool module_wanted;         // the program shows windows through the module
bool module_tried;          // the load was attempted (once per process)
const frontend *module_fe;  // the module's frontend, null when it did not load
const frontend *chosen;     // null: choose at the next active_frontend()
const frontend_host *module_host;  // the calls the module gets

const frontend *choose(void) {
    const char *v = getenv("MORVENTA_VIDEO");
    if (!v || !*v || strcmp(v, "window") == 0) {
        if (window_fe) return window_fe;
        if (!module_wanted) return &headless_frontend;
        // Without the module the window is a display that is not there.
        if (!module_tried) {
            module_tried = true;
            module_fe = window_module_load(module_host);
        }
        const frontend *fe = module_fe;
        return fe ? fe : &no_display_frontend;
    }
    if (strcmp(v, "headless") == 0) return &headless_frontend;
    return &no_display_frontend;
}

}  // namespace

void frontend_use_window_module(void) {
    module_wanted = true;
    chosen = nullptr;
}

void frontend_register_window(const frontend *fe) {
    window_fe = fe;
    chosen = nullptr;
}

void frontend_choose(void) { chosen = nullptr; }

void frontend_set_host(const frontend_host *host) { module_host = host; }

namespace {

// The exit work's step: only a frontend already chosen, for choosing one
// now could load the window.
void chosen_at_exit(void) {
    if (chosen && chosen->at_exit) chosen->at_exit(graphics_state() == GRAPHICS_OPEN);
}

}  // namespace

const frontend *active_frontend(void) {
    if (!chosen) {
        chosen = choose();
        exit_work_steps.frontend_end = chosen_at_exit;
    }
    return chosen;
}

void frontend_pointer_key_loop(int bar_row, int selected_slot) { pc98.pointer = {true, bar_row - 1, selected_slot}; }

void frontend_pointer_leave(void) { pc98.pointer.active = false; }

frontend_pointer_view frontend_pointer(void) { return {pc98.pointer.active, pc98.pointer.bar_row, pc98.pointer.selected_slot}; }

frontend_serials frontend_screen_serials(void) {
    // The displayer bumps the block's serial from its own process.
    return {__atomic_load_n(&pc98.gfx->serial, __ATOMIC_ACQUIRE), __atomic_load_n(&pc98.text.serial, __ATOMIC_ACQUIRE)};
}

void frontend_compose(uint32_t *out, int pitch) { compose_xrgb32(pc98, out, pitch); }

int frontend_slot_at(int x, int y) {
    if (x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H || !pc98.gfx) return -1;
    return colour_register(pc98.gfx->pixels[y][x] & (REG_COUNT - 1));
}

namespace {
const frontend_pointer_map *pointer_map;  // the program's, null until it sets one
}

void frontend_set_pointer_map(const frontend_pointer_map *map) { pointer_map = map; }

const frontend_pointer_map *frontend_get_pointer_map(void) { return pointer_map; }

void frontend_push_keys(const uint8_t *bytes, size_t n) { key_queue_push(bytes, n); }

size_t frontend_push_text(const char *utf8) {
    size_t pushed = 0;
    for (size_t i = 0, n = utf8 ? std::strlen(utf8) : 0; i < n;) {
        uint32_t cp;
        size_t len = utf8_decode_one(utf8 + i, n - i, &cp);
        uint8_t b[2];
        int k = len ? unicode_to_sjis(cp, b) : 0;
        i += len ? len : 1;
        key_queue_push(b, static_cast<size_t>(k));
        pushed += static_cast<size_t>(k);
    }
    return pushed;
}

bool frontend_keys_waiting(void) { return !key_queue_empty(); }

void frontend_drop_keys(void) { key_queue_clear(); }

void frontend_cursor(int *row, int *col) {
    *row = pc98.text.row;
    *col = pc98.text.col;
}

int frontend_glyph(uint32_t code_point, uint16_t rows[FRONTEND_CELL_H]) {
    uint8_t b[2];
    int n = unicode_to_sjis(code_point, b);
    if (n == 1) {
        const uint8_t *g = glyph_single(b[0]);
        for (int y = 0; y < CELL_H; y++) rows[y] = static_cast<uint16_t>(g[y] << 8);
        return 1;
    }
    const uint16_t *g = n == 2 ? glyph_double(b[0], b[1]) : glyph_double_box();
    std::memcpy(rows, g, sizeof(uint16_t) * CELL_H);
    return 2;
}

void frontend_set_signal_wake(void (*wake)(void)) { signal_wake = wake; }

void frontend_end_if_signalled(void) { platform_end_if_signalled(); }
