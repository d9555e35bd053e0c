// SPDX-License-Identifier: GPL-3.0-or-later
// The palette script's text, for its writers and its readers: the command
// letters and heads, every line the editor writes, the palette field (48
// digits, green, red, blue per palette number) and hexadecimal digits.
// Depends on nothing. A line's \n is its end; the writers put CR LF.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int FIELD_ENTRIES = 16;                      // palette numbers in a field
constexpr int FIELD_LEVEL_MAX = 15;                    // a digit's largest level
constexpr int PALETTE_FIELD_LEN = 3 * FIELD_ENTRIES;  // green, red, blue digits per entry

// A command is "letter:body;". The bodies the readers look for begin with
// these heads.
constexpr char CMD_COMMENT = 'c';
constexpr char CMD_GRAPHICS = 'G';
constexpr char CMD_PICTURE = 'g';
constexpr char CMD_PART = 'p';
constexpr char HEAD_FULL_PALETTE[] = "FullPalette(";
constexpr char HEAD_GRAPHIC_SWITCH[] = "GRAPHIC-SWITCH(";
constexpr char HEAD_PICTURE[] = "zq(";
constexpr char HEAD_BANNER[] = "=========== Morventa ";  // a comment's text that is a banner

// The lines the editor writes. The formats take, in order: the comment; the
// comment (its first 80 bytes); the version text; the picture's name; the
// channel count.
constexpr char COMMENT_LINE[] = "c:%s;\n";
constexpr char TRANSITION_COMMENT_LINE[] = "c:%.80s;\n";
constexpr char BANNER_LINE[] = "c:=========== Morventa %s   Present By.Zorvik ===========;\n";
constexpr char GRAPHIC_SWITCH_OFF_LINE[] = "G:GRAPHIC-SWITCH(0);\n";
constexpr char GRAPHIC_SWITCH_ON_LINE[] = "G:GRAPHIC-SWITCH(1);\n";
constexpr char PICTURE_LINE[] = "g:zq(%s);\n";
constexpr char BLOCK_OPEN_LINE[] = "G:{%d,\n";
constexpr char BLOCK_CLOSE_LINES[] = "};\n\n";
// A full-palette line and a block frame: the head, the field, the tail.
constexpr char FULL_PALETTE_HEAD[] = "G:FullPalette(";
constexpr char FULL_PALETTE_TAIL[] = ");\n";
constexpr char BLOCK_FRAME_HEAD[] = "\tFullPalette(";
constexpr char BLOCK_FRAME_TAIL[] = "),\n";
// "G:FullPalette(", the field, ");" before the line end.
constexpr int FULL_PALETTE_LINE_LEN = sizeof FULL_PALETTE_HEAD - 1 + PALETTE_FIELD_LEN + 2;

// The rest line: "p:", "r," for every channel but the last, "r;\n"; a count
// of 1 or less gives "p:r;\n". The channel count is 16-bit.
constexpr int REST_LINE_SIZE = 2 + 2 * (INT16_MAX - 1) + 3 + 1;  // with its NUL
// Writes the line and its NUL into out; gives its length.
size_t script_rest_line(int channels, char out[REST_LINE_SIZE]);

// 0 to 15 for 0-9, A-F and a-f; -1 for any other byte.
int script_hex_value(char c);
// A level's digit, upper case; a level below 0 is written 0, above 15 F.
char script_level_digit(int level);

// One entry's three characters: green, red, blue.
inline void script_field_entry(char out[3], int red, int green, int blue) {
    out[0] = script_level_digit(green);
    out[1] = script_level_digit(red);
    out[2] = script_level_digit(blue);
}
// The 48 characters (no NUL) of levels, red, green, blue by palette number.
void script_field_encode(const uint8_t levels[FIELD_ENTRIES][3], char out[PALETTE_FIELD_LEN]);
// levels (red, green, blue by palette number) from the 48 characters at s;
// false, levels untouched, when one of them is no hexadecimal digit.
bool script_field_decode(const char *s, uint8_t levels[FIELD_ENTRIES][3]);

namespace syntax_detail {
constexpr bool text_at(const char *s, const char *part) {
    while (*part)
        if (*s++ != *part++) return false;
    return true;
}
}  // namespace syntax_detail
// The lines hold the heads the readers look for.
static_assert(FULL_PALETTE_HEAD[0] == CMD_GRAPHICS && syntax_detail::text_at(FULL_PALETTE_HEAD + 2, HEAD_FULL_PALETTE));
static_assert(syntax_detail::text_at(BLOCK_FRAME_HEAD + 1, HEAD_FULL_PALETTE));
static_assert(GRAPHIC_SWITCH_ON_LINE[0] == CMD_GRAPHICS &&
              syntax_detail::text_at(GRAPHIC_SWITCH_ON_LINE + 2, HEAD_GRAPHIC_SWITCH));
static_assert(GRAPHIC_SWITCH_OFF_LINE[0] == CMD_GRAPHICS &&
              syntax_detail::text_at(GRAPHIC_SWITCH_OFF_LINE + 2, HEAD_GRAPHIC_SWITCH));
static_assert(PICTURE_LINE[0] == CMD_PICTURE && syntax_detail::text_at(PICTURE_LINE + 2, HEAD_PICTURE));
static_assert(BANNER_LINE[0] == CMD_COMMENT && syntax_detail::text_at(BANNER_LINE + 2, HEAD_BANNER));
static_assert(COMMENT_LINE[0] == CMD_COMMENT && TRANSITION_COMMENT_LINE[0] == CMD_COMMENT);
static_assert(BLOCK_OPEN_LINE[0] == CMD_GRAPHICS);
static_assert(FULL_PALETTE_LINE_LEN == 64);
