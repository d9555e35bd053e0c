// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's raw mode on Windows: one byte from the console read with
// line input, echo and Ctrl-C processing off, the mode put back at once and
// by the exit work. Standard input that is no console is read as it is.
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <csignal>

#include "platform/process/terminal_mode.h"

namespace {

HANDLE console_in;
DWORD saved_mode;
volatile sig_atomic_t raw_active;

}  // namespace

int terminal_raw_byte(void) {
    HANDLE in = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    DWORD mode = 0;
    bool console = in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode);
    if (console) {
        console_in = in;
        saved_mode = mode;
        raw_active = 1;
        SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                       ENABLE_PROCESSED_INPUT));
    }
    unsigned char c;
    int k;
    do k = _read(0, &c, 1);
    while (k < 0 && errno == EINTR);
    if (console) terminal_restore();
    return k == 1 ? c : -1;
}

void terminal_restore(void) {
    if (!raw_active) return;
    SetConsoleMode(console_in, saved_mode);
    raw_active = 0;
}
