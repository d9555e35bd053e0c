// SPDX-License-Identifier: GPL-3.0-or-later
// The host terminal's raw mode (posix/terminal_raw.cpp, win32/terminal_raw.cpp),
// under terminal mode's key reading (platform/dos/terminal.h).
#pragma once

int terminal_raw_byte(void);  // one byte in raw mode, -1 at the end
void terminal_restore(void);  // puts back the terminal's mode; async-signal-safe
