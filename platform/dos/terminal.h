// SPDX-License-Identifier: GPL-3.0-or-later
// Terminal mode (after a failed graphics start): console bytes echoed live
// to standard output as UTF-8 with escape sequences dropped, keys read from
// the terminal one at a time (the raw mode: platform/process/terminal_mode.h).
#pragma once
#include <cstddef>
#include <cstdint>

void dos_terminal_echo(const uint8_t *bytes, size_t n);
bool dos_terminal_echoed(void);   // anything reached standard output that way
int dos_terminal_read_key(void);  // one byte without echo; -1 at end of input
