// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's key loop and the help screen.
#pragma once
#include <cstdint>

extern int16_t sel_slot;  // selected display slot 0..15

void run_editor(void);
void show_help(void);
