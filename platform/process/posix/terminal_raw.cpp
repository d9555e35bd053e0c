// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's raw mode on POSIX: one byte read without echo, signals or
// line editing, the mode put back at once and by the exit work.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/process/terminal_mode.h"

namespace {

struct termios saved;
volatile sig_atomic_t raw_active;

}  // namespace

int terminal_raw_byte(void) {
    unsigned char c;
    bool tty = isatty(0) && tcgetattr(0, &saved) == 0;
    if (tty) {
        struct termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_active = 1;
        tcsetattr(0, TCSANOW, &raw);
    }
    ssize_t k;
    do k = read(0, &c, 1);
    while (k < 0 && errno == EINTR);
    if (tty) terminal_restore();
    return k == 1 ? c : -1;
}

void terminal_restore(void) {
    if (!raw_active) return;
    tcsetattr(0, TCSANOW, &saved);
    raw_active = 0;
}
