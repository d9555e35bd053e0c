// SPDX-License-Identifier: GPL-3.0-or-later
// Words about a script's transitions, shared by --list, the sheet's labels
// and the window's title.
#pragma once
#include <string>

#include "fadeview/frames.h"

// "plain", "synchronised", "mixed", "snapshot" (a state without a step) or "empty".
const char *fv_form_name(uint8_t forms);
// "black" (every level 0), "white" (every level 15), else the 48-digit field.
std::string fv_palette_name(const uint8_t levels[FV_ENTRIES][3]);
// The comment as UTF-8 for the terminal and the title.
std::string fv_comment_utf8(const fv_transition &t);
// The --list line of transition t (no line end): its line number, comment,
// form, frame count, duration and the palettes of its first and last frame,
// separated by tabs.
std::string fv_list_line(const fv_script &s, const fv_pictures &p, int t, int step_ms);
