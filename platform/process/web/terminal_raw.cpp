// SPDX-License-Identifier: GPL-3.0-or-later
// The page has no terminal: a key asked of it is the end of the input.
#include "platform/process/terminal_mode.h"

int terminal_raw_byte(void) { return -1; }

void terminal_restore(void) {}
