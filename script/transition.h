// SPDX-License-Identifier: GPL-3.0-or-later
// Transitions: fades written into the script as frames.
#pragma once

enum TransitionKind {
    BLACK_IN = 0,
    BLACK_OUT = 1,
    WHITE_IN = 2,
    WHITE_OUT = 3,
    PALETTE_CHANGE = 4,
};

void write_transition(const char *name, const char *picture, int kind);
