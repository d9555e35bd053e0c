// SPDX-License-Identifier: GPL-3.0-or-later
// The contact sheet: every frame of each transition as a small tile, the
// tiles of a transition in rows under a label naming it, as one RGB PNG.
#pragma once
#include <string>
#include <vector>

#include "fadeview/frames.h"

constexpr int SHEET_TILE_W = 160;  // a quarter of 640
constexpr int SHEET_TILE_H = 100;  // a quarter of 400
constexpr int SHEET_GAP = 4;       // between tiles
constexpr int SHEET_MARGIN = 8;    // around the sheet and between transitions
constexpr int SHEET_LABEL_H = 20;  // a 16-pixel text row and 4 below it
constexpr int SHEET_MAX_COLS = 8;

struct fv_sheet_layout {
    int cols;    // tiles per row: the largest frame count, at most SHEET_MAX_COLS
    int width, height;
};
// The sheet for transitions of the given frame counts (each at least 1).
fv_sheet_layout fv_sheet_geometry(const std::vector<int> &frame_counts);

// Writes the sheet of the listed transitions (indices into s.transitions,
// those without frames left out). false with a reason.
bool fv_write_sheet(const std::string &path, const fv_script &s, const fv_pictures &p,
                    const std::vector<int> &transitions, std::string *why);
