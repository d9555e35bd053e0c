// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse in the window, as the key bytes the editor already takes: a
// click on a slot of the menu bar selects it (4 and 6), a click on the
// picture selects the slot that shows the colour under the pointer, and the
// wheel over the readout raises or lowers a level (7 8 9 up, 1 2 3 down).
// The bar's layout and the keys are the program's (frontend_pointer_map).
// Only while the editor's key loop waits for a command key; never in a
// prompt or the help screen, nor before the program has set its map.
#pragma once
#include <string>

#include "platform/frontends/frontend.h"

// A position in the window (SDL's window coordinates, win_w x win_h) as a
// pixel of the 640 x 400 screen, which the renderer draws out_w x out_h
// pixels large (more than the window's size on a high-density display),
// placed by window_fit. False in the black bars around the screen.
bool window_pointer_to_screen(int x, int y, int win_w, int win_h, int out_w, int out_h, int *sx, int *sy);

// The keys of a left click at screen pixel sx, sy. slot_under is the
// display slot whose colour the pixel shows (frontend_slot_at).
std::string window_click_keys(const frontend_pointer_view &v, int sx, int sy, int slot_under);

// The keys of the wheel turned by notches (up positive) at screen pixel
// sx, sy: over a level digit of the readout, that level of that slot; over
// a slot's square on the bar's first row, all three levels of that slot.
// The slot is selected first. A turn of more than 15 notches counts as 15.
std::string window_wheel_keys(const frontend_pointer_view &v, int sx, int sy, int notches);
