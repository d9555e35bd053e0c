// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that append to the script (X, B, W, P): their prompts on the
// readout row, the text (script/text.h) and the append (script/append.h).
// The script is made before the first prompt; one that cannot be opened is
// told, and nothing is asked.
#pragma once

constexpr int COMMENT_MAX = 80;  // bytes of a typed comment

// X: a comment, then the current palette as a snapshot.
void write_snapshot(const char *name);

// B, W, P: the fade of kind (script/text.h) from picture: its number of
// steps (Enter alone 16; 1 writes nothing) and its comment, then its
// frames. A number that is no kind (an answer of B or W past the two, or
// Escape there) writes nothing and asks nothing.
void write_transition(const char *name, const char *picture, int kind);

// The B and W prompts: in (0) or out (1), as the kind of that fade.
int app_ask_black_kind(void);
int app_ask_white_kind(void);
