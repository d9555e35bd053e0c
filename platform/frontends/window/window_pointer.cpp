// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pointer turned into editor keys (see window_pointer.h). What
// a position means, a slot's square or level digit, and which keys select
// and raise or lower, the program tells through its pointer map
// (frontend_get_pointer_map); this file only measures where the pointer is.
#include "platform/frontends/window/window_pointer.h"

#include "platform/frontends/window/window_input.h"

namespace {

// The keys that move the selection from one slot to another, the short way round.
std::string select_keys(const frontend_pointer_map &m, int from, int to) {
    int ahead = ((to - from) % m.slots + m.slots) % m.slots;
    if (ahead <= m.slots / 2) return std::string(static_cast<size_t>(ahead), m.next);
    return std::string(static_cast<size_t>(m.slots - ahead), m.previous);
}

// What screen pixel sx, sy shows of the bar.
frontend_spot spot_of(const frontend_pointer_map &m, const frontend_pointer_view &v, int sx, int sy) {
    return m.spot(sy / FRONTEND_CELL_H, sx / FRONTEND_CELL_W, v.bar_row);
}

}  // namespace

bool window_pointer_to_screen(int x, int y, int win_w, int win_h, int out_w, int out_h, int *sx, int *sy) {
    if (win_w <= 0 || win_h <= 0 || out_w <= 0 || out_h <= 0) return false;
    // Window coordinates to the renderer's pixels, then through the placement.
    long px = static_cast<long>(x) * out_w / win_w, py = static_cast<long>(y) * out_h / win_h;
    SDL_Rect dst = window_fit(out_w, out_h);
    px -= dst.x;
    py -= dst.y;
    if (x < 0 || y < 0 || px < 0 || py < 0 || px >= dst.w || py >= dst.h) return false;
    *sx = static_cast<int>(px * FRONTEND_SCREEN_W / dst.w);
    *sy = static_cast<int>(py * FRONTEND_SCREEN_H / dst.h);
    return true;
}

std::string window_click_keys(const frontend_pointer_view &v, int sx, int sy, int slot_under) {
    const frontend_pointer_map *m = frontend_get_pointer_map();
    if (!v.active || !m) return "";
    frontend_spot s = spot_of(*m, v, sx, sy);
    if (s.on_bar) return s.slot < 0 ? "" : select_keys(*m, v.selected_slot, s.slot);
    if (slot_under < 0 || slot_under >= m->slots) return "";
    return select_keys(*m, v.selected_slot, slot_under);  // the eyedropper
}

std::string window_wheel_keys(const frontend_pointer_view &v, int sx, int sy, int notches) {
    const frontend_pointer_map *m = frontend_get_pointer_map();
    if (!v.active || !m || notches == 0) return "";
    frontend_spot s = spot_of(*m, v, sx, sy);
    if (s.slot < 0) return "";
    const char *keys = notches > 0 ? m->up : m->down;
    int n = notches > 0 ? notches : -notches;
    if (n > m->level_max) n = m->level_max;
    std::string step;
    if (s.level >= 0) step = keys[s.level];  // the digit's level
    else step.assign(keys, 3);              // the square: all three
    std::string out = select_keys(*m, v.selected_slot, s.slot);
    for (int i = 0; i < n; i++) out += step;
    return out;
}
