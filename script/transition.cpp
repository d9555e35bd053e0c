
// SPDX-License-Identifier: GPL-3.0-or-later
// Transitions: fades written into the script as frames, in the plain form
// (a rest line after every frame) or as one synchronised block.
#include "script/transition.h"

#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "console/menu_bar.h"
#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "platform/dos/messages.h"
#include "script/script.h"
#include "script/syntax.h"
#include "settings/settings.h"

constexpr int DEFAULT_STEPS = 16;
constexpr int STEP_FIELD_LEN = 3;
constexpr int FRAME_LINE_SIZE = 96;
// write_frame copies without bounds checks, so these two asserts are what keep its line buffer
// large enough. Check any new head and tail pair the same way.
static_assert(sizeof BLOCK_FRAME_HEAD + PALETTE_FIELD_LEN + sizeof BLOCK_FRAME_TAIL <= FRAME_LINE_SIZE);
static_assert(sizeof FULL_PALETTE_HEAD + PALETTE_FIELD_LEN + sizeof FULL_PALETTE_TAIL <= FRAME_LINE_SIZE);

// パレットを何分割しますか？(改行のみ16 出力しない 1) 
static const char PROMPT_STEPS[] =
    "\x83p\x83\x8C\x83" "b\x83g\x82\xF0\x89\xBD\x95\xAA\x8A\x84\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H("
    "\x89\xFC\x8Ds\x82\xCC\x82\xDD" "16 \x8Fo\x97\xCD\x82\xB5\x82\xC8\x82\xA2 1) ";
// コメントを入力してください。 
static const char PROMPT_COMMENT[] =
    "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B ";

// Static because it is about 64 KB, large for a stack. It is built once per command and put after
// every frame of the plain form.
static char rest_text[REST_LINE_SIZE];

static void write_frame(const char *head, const Palette &p, const char *tail) {
    char line[FRAME_LINE_SIZE];
    size_t n = strlen(head);
    memcpy(line, head, n);
    // This also writes a NUL just after the 48 digits; the tail is copied over it and brings the
    // line's own NUL.
    palette_field(p, line + n);
    n += PALETTE_FIELD_LEN;
    memcpy(line + n, tail, strlen(tail) + 1);
    script_put(line);
}

// Frame i of n: each level moves from f by (t - f) * i / n, truncated toward zero.
static void interpolate(const Palette &from, const Palette &to, int i, int n, Palette &out) {
    for (int e = 0; e < PALETTE_SIZE; e++) {
        int f, t;
        f = level_shown(from[e].red), t = level_shown(to[e].red);
        // Multiplying before dividing keeps the fraction until the end. From 15 to 0 with n = 4,
        // frame 1 is 15 + (-15 / 4) = 12; from 0 to 15 it is 3. At i = n the result is exactly t,
        // so the last frame has no rounding error.
        out[e].red = static_cast<int16_t>(f + (t - f) * i / n);
        f = level_shown(from[e].green), t = level_shown(to[e].green);
        out[e].green = static_cast<int16_t>(f + (t - f) * i / n);
        f = level_shown(from[e].blue), t = level_shown(to[e].blue);
        out[e].blue = static_cast<int16_t>(f + (t - f) * i / n);
    }
}

static void fill_palette(Palette &p, int level) {
    for (int e = 0; e < PALETTE_SIZE; e++) {
        p[e].red = p[e].green = p[e].blue = static_cast<int16_t>(level);
    }
}

// The start and end palettes of a kind; false for a number that is no kind.
static bool kind_palettes(int kind, Palette &from, Palette &to) {
    switch (kind) {
    case BLACK_IN: fill_palette(from, 0); to = cur_palette; return true;
    case BLACK_OUT: from = cur_palette; fill_palette(to, 0); return true;
    case WHITE_IN: fill_palette(from, LEVEL_MAX); to = cur_palette; return true;
    case WHITE_OUT: from = cur_palette; fill_palette(to, LEVEL_MAX); return true;
    case PALETTE_CHANGE: from = org_palette; to = cur_palette; return true;
    default: return false;
    }
}

// Settles the two end palettes, opens the script before asking anything, so that a failure shows
// before the user types, then writes header lines, start frame and interpolated frames between
// script_begin and close_script. A missing script is created even when the user then chooses no
// output.
void write_transition(const char *name, const char *picture, int kind) {
    Palette from_palette, to_palette;
    // Escape, Backspace or a digit past the kinds at the B and W prompts:
    // nothing to write, and the script is not touched.
    if (!kind_palettes(kind, from_palette, to_palette)) return;

    dos_file *f = open_script_for_append(name);
    if (!f) {
        script_open_failed();
        return;
    }

    clear_readout_row();
    con_printf("%s", tr(PROMPT_STEPS));
    int steps = input_number(STEP_FIELD_LEN);
    // steps counts frames including the start one, so the default writes the start palette and 15
    // more.
    if (steps == 0) steps = DEFAULT_STEPS;
    if (steps == 1) {
        // Without a script_begin before it, close_script only closes f, and no text is added.
        close_script(f);
        return;
    }

    clear_readout_row();
    con_printf("%s", tr(PROMPT_COMMENT));
    char comment[COMMENT_MAX + 1] = "";
    // The result is not looked at: the comment line is written in any case, and an empty buffer
    // gives "c:;".
    input_line(comment, COMMENT_MAX);

    // From here the text goes to the file script_begin opens, not to f, which stays open only for
    // close_script. The puts return nothing: after a failure the later ones do nothing, and
    // close_script cuts the file back and tells the user.
    script_begin(name);
    script_printf(BANNER_LINE, VERSION_TEXT);
    script_printf(TRANSITION_COMMENT_LINE, comment);
    script_put(GRAPHIC_SWITCH_OFF_LINE);
    script_printf(PICTURE_LINE, picture);

    // Read once, so the block's opening, its frames and its closing lines follow the same form.
    const bool block = sync_mode != 0;
    rest_line(channel_count, rest_text);
    if (block) {
        script_put(GRAPHIC_SWITCH_ON_LINE);
        script_printf(BLOCK_OPEN_LINE, channel_count);
        // In a block the start frame comes after the switch-on line, inside the braces; the plain
        // form puts it before that line and follows with a rest.
        write_frame(BLOCK_FRAME_HEAD, from_palette, BLOCK_FRAME_TAIL);
    } else {
        write_frame(FULL_PALETTE_HEAD, from_palette, FULL_PALETTE_TAIL);
        script_put(GRAPHIC_SWITCH_ON_LINE);
        script_put(rest_text);
    }

    // The start frame is already written. With 16 steps, n is 15 and a fade from 0 to 15 passes
    // through every level once.
    const int n = steps - 1;
    Palette frame;
    for (int i = 1; i <= n; i++) {
        interpolate(from_palette, to_palette, i, n, frame);
        if (block) {
            write_frame(BLOCK_FRAME_HEAD, frame, BLOCK_FRAME_TAIL);
        } else {
            write_frame(FULL_PALETTE_HEAD, frame, FULL_PALETTE_TAIL);
            script_put(rest_text);
        }
    }
    if (block) script_put(BLOCK_CLOSE_LINES);
    close_script(f);
}
