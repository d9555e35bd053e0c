// SPDX-License-Identifier: GPL-3.0-or-later
// The text the editor appends to the script, built from what it is given
// and nothing else: a snapshot (an optional comment and the palette) and a
// fade (a banner, its comment, the picture, one frame per step, in the plain
// or the synchronised form). The bytes are the file's own, every line ended
// by CR LF, handed to a receiver piece by piece in order.
#pragma once
#include <cstddef>

#include "palette/palette_store.h"
#include "script/syntax.h"

// Where the text goes: put takes the next bytes.
struct text_receiver {
    void (*put)(void *user, const char *bytes, size_t n);
    void *user;
};

// The 48 digits of p, green, red, blue per palette number, and a NUL.
void script_palette_field(const Palette &p, char out[PALETTE_FIELD_LEN + 1]);

// A snapshot: the comment line when the comment is not empty, then the
// full-palette line of p.
void script_snapshot_text(const Palette &p, const char *comment, text_receiver to);

// The fades, numbered as the B and W prompts' answers give them.
enum TransitionKind {
    BLACK_IN = 0,
    BLACK_OUT = 1,
    WHITE_IN = 2,
    WHITE_OUT = 3,
    PALETTE_CHANGE = 4,
};

// The palettes a fade of kind runs from and to: black or white against the
// current palette, or the original to the current; false, both untouched,
// for a number that is no kind.
bool script_fade_palettes(int kind, const Palette &current, const Palette &original, Palette *from, Palette *to);

struct fade_spec {
    Palette from, to;
    int steps;            // frames, from and to included; 1 or less gives from alone
    const char *comment;  // its first 80 bytes are written
    const char *picture;  // the picture's name, as it is
    int channels;         // rests after each frame, or the block's channel
    bool synchronised;    // one block of frames instead of a rest line after each
};

// A fade: frame i of steps - 1 moves each level (above 15 counting as 15)
// from from's by (to - from) * i / (steps - 1), truncated toward zero.
void script_fade_text(const fade_spec &fade, text_receiver to);
