// SPDX-License-Identifier: GPL-3.0-or-later
// The palette script's text (see syntax.h): the rest line, hexadecimal
// digits and the palette field.
#include "script/syntax.h"

#include <cstring>

// Encoding and decoding mirror each other: both swap between red, green, blue in memory and green,
// red, blue in the text, one through script_level_digit, the other through script_hex_value. The
// functions share no changing state, so they can be called in any order.
static const char DIGITS[] = "0123456789ABCDEF";
static_assert(sizeof DIGITS - 1 == FIELD_LEVEL_MAX + 1);

size_t script_rest_line(int channels, char out[REST_LINE_SIZE]) {
    // REST_LINE_SIZE has room for INT16_MAX channels; a larger count would run past out.
    if (channels > INT16_MAX) channels = INT16_MAX;
    size_t n = 0;
    out[n++] = CMD_PART;
    out[n++] = ':';
    for (int c = 1; c < channels; c++) {
        out[n++] = 'r';
        out[n++] = ',';
    }
    // The fourth byte is the NUL, left out of the length: 3 channels give "p:r,r,r;\n", 9 bytes.
    std::memcpy(out + n, "r;\n", 4);
    return n + 3;
}

int script_hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

char script_level_digit(int level) {
    return DIGITS[level < 0 ? 0 : level > FIELD_LEVEL_MAX ? FIELD_LEVEL_MAX : level];
}

void script_field_encode(const uint8_t levels[FIELD_ENTRIES][3], char out[PALETTE_FIELD_LEN]) {
    for (int k = 0; k < FIELD_ENTRIES; k++) script_field_entry(out + 3 * k, levels[k][0], levels[k][1], levels[k][2]);
}

bool script_field_decode(const char *s, uint8_t levels[FIELD_ENTRIES][3]) {
    // Collected here first, so a bad digit in a late entry cannot leave levels half replaced.
    uint8_t got[FIELD_ENTRIES][3];
    for (int k = 0; k < FIELD_ENTRIES; k++) {
        // "F08" reads as green 15, red 0, blue 8.
        int g = script_hex_value(s[3 * k]), r = script_hex_value(s[3 * k + 1]), b = script_hex_value(s[3 * k + 2]);
        if (g < 0 || r < 0 || b < 0) return false;
        got[k][0] = static_cast<uint8_t>(r);
        got[k][1] = static_cast<uint8_t>(g);
        got[k][2] = static_cast<uint8_t>(b);
    }
    std::memcpy(levels, got, sizeof got);
    return true;
}
