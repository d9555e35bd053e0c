// SPDX-License-Identifier: GPL-3.0-or-later
// How the machine wires a drawing colour to its palette register: the one
// definition that the screen, the display calls and the palette model use.
#pragma once
#include <cstdint>

// Drawing colour d paints and sets register d with bits 1 and 2 swapped;
// the relation is its own inverse, so it also gives the colour that shows a
// register.
constexpr uint8_t colour_register(int d) {
    return static_cast<uint8_t>((d & 9) | ((d & 2) << 1) | ((d & 4) >> 1));
}
