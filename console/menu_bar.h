// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar over the picture, its readout row, the strip of picture
// rows saved under it, and what each text cell of the bar shows.
#pragma once
#include <cstdint>

#include "palette/editor_state.h"  // the bar's state (menu_row, text_attr, strip_image) and start values

constexpr int MENU_ROW_TOP = 1;
constexpr int BAR_ROWS = 3;      // the header, the readout, a blank row
constexpr int SLOT_COLUMNS = 3;  // a slot's square and a blank on the header; its digits on the readout
constexpr int ATTR_SELECTED = 33;     // yellow
constexpr char STRIP_FILE[] = "@_qzk_@.temp";

void draw_menu_bar(int row);
void show_readout(void);

// What text cell row, col shows when the bar stands from row bar_row (all
// 1-based, as con_goto counts).
struct bar_spot {
    bool on_bar;  // the cell is on one of the bar's rows
    int slot;     // the display slot whose square (and the blank after it) or level digit it is; -1 none
    int level;    // a digit's level, 0 red, 1 green, 2 blue; -1 on the square
};
bar_spot con_bar_spot(int bar_row, int row, int col);
// Clears the readout row before a prompt: cursor to its column 1, erase to
// the end of the line, cursor there again.
void con_clear_readout(void);
void save_strip(int x1, int y1, int x2, int y2, const char *name, void *image);
void restore_strip(int right, int bottom, int x, int y, const char *name, void *image);
// Puts back the picture rows that the last draw of the bar saved, at the bar's row.
void con_restore_bar_strip(void);
// Deletes the strip file at the end of the run: only the one this process
// made, by that name, and only when it is still as written.
void con_remove_strip_file(const char *name);
void fill_box(int x1, int y1, int x2, int y2, int colour, int outline);
