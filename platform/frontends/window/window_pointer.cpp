// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pointer turned into editor keys (see window_pointer.h). The
// bar's layout: three text rows from bar_row; on the first, slot j owns
// columns 3j to 3j + 2 (its square and a blank, pixels 24j to 24j + 23);
// on the second, the readout, slot j's red, green and blue digits stand in
// those three columns.
#include "platform/frontends/window/window_pointer.h"

#include "platform/frontends/window/window_input.h"

namespace {

constexpr int SLOTS = 16;
constexpr int SLOT_COLUMNS = 3;                   // text columns per slot on the bar
constexpr int LEVEL_STEPS = 15;                   // a level runs 0 to 15
constexpr char PREVIOUS = '4', NEXT = '6';        // the selection keys
constexpr char UP[3] = {'7', '8', '9'};           // red, green, blue up
constexpr char DOWN[3] = {'1', '2', '3'};         // red, green, blue down

// The keys that move the selection from one slot to another, the short way round.
std::string select_keys(int from, int to) {
    int ahead = ((to - from) % SLOTS + SLOTS) % SLOTS;
    if (ahead <= SLOTS / 2) return std::string(static_cast<size_t>(ahead), NEXT);
    return std::string(static_cast<size_t>(SLOTS - ahead), PREVIOUS);
}

// The slot whose columns hold pixel column sx, or -1 right of the sixteenth.
int slot_of_x(int sx) {
    int slot = sx / (SLOT_COLUMNS * FRONTEND_CELL_W);
    return sx >= 0 && slot < SLOTS ? slot : -1;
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
    if (!v.active) return "";
    int row = sy / FRONTEND_CELL_H - v.bar_row;  // 0, 1, 2 on the bar
    if (row >= 0 && row <= 2) {
        int slot = row <= 1 ? slot_of_x(sx) : -1;  // the square's row or the readout
        return slot < 0 ? "" : select_keys(v.selected_slot, slot);
    }
    if (slot_under < 0 || slot_under >= SLOTS) return "";
    return select_keys(v.selected_slot, slot_under);  // the eyedropper
}

std::string window_wheel_keys(const frontend_pointer_view &v, int sx, int sy, int notches) {
    if (!v.active || notches == 0) return "";
    int row = sy / FRONTEND_CELL_H - v.bar_row;
    int slot = slot_of_x(sx);
    if ((row != 0 && row != 1) || slot < 0) return "";
    const char *keys = notches > 0 ? UP : DOWN;
    int n = notches > 0 ? notches : -notches;
    if (n > LEVEL_STEPS) n = LEVEL_STEPS;
    std::string step;
    if (row == 1) step = keys[(sx / FRONTEND_CELL_W) % SLOT_COLUMNS];  // the digit's level
    else step.assign(keys, 3);                                       // the square: all three
    std::string out = select_keys(v.selected_slot, slot);
    for (int i = 0; i < n; i++) out += step;
    return out;
}
