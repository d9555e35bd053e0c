// SPDX-License-Identifier: GPL-3.0-or-later
// The palette model: the palette types, the table between palette numbers
// and drawing colours, the level digits, and the sending of the current
// palette to the display. The palettes themselves and the selection are
// fields of the editor's state (palette/editor_state.h).
#pragma once
#include <array>
#include <cstdint>

#include "platform/display/bgi.h"

constexpr int PALETTE_SIZE = 16;
constexpr int LEVEL_MAX = 15;

struct PaletteEntry {
    int16_t red;    // 0 (none) to 15 (full)
    int16_t green;
    int16_t blue;
};

struct Palette {
    PaletteEntry entry[PALETTE_SIZE];  // by palette number
    PaletteEntry &operator[](int i) { return entry[i]; }
    const PaletteEntry &operator[](int i) const { return entry[i]; }
};

// Palette number n goes out as drawing colour slot_map[n]: the display's
// exchange of bits 1 and 2 (display_register), its own inverse.
inline constexpr std::array<int16_t, PALETTE_SIZE> slot_map = [] {
    std::array<int16_t, PALETTE_SIZE> m{};
    for (int n = 0; n < PALETTE_SIZE; n++) m[n] = static_cast<int16_t>(display_register(n));
    return m;
}();
extern const char hex_digit[PALETTE_SIZE][2];  // "0" .. "F"

void apply_palette(void);   // sends editor.cur_palette to the display
void store_original(void);  // editor.org_palette = editor.cur_palette

// A level as shown, written and edited: files may carry bytes above 15,
// which count as 15 everywhere but in the file itself.
inline int palette_level_shown(int v) { return v < 0 ? 0 : v > LEVEL_MAX ? LEVEL_MAX : v; }
inline char palette_level_char(int v) { return hex_digit[palette_level_shown(v)][0]; }
