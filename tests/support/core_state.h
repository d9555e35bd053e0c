// SPDX-License-Identifier: GPL-3.0-or-later
// For the tests that run the program's code in their own process: the
// program's static state put back as a run starts with it, so that a case
// need not know which module keeps what.
#pragma once

// The settings at their defaults, both palettes at level 0, slot 0
// selected, the menu bar at the bottom in white with an empty strip image.
void reset_core_state(void);
