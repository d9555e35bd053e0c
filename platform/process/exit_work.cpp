// SPDX-License-Identifier: GPL-3.0-or-later
// The one exit work, registered once with atexit and called by the host's
// signal paths (posix/signals.cpp, win32/signals.cpp).
#include "platform/process/exit_work.h"

#include <cstdlib>

#include "platform/process/console_log.h"
#include "platform/process/terminal_mode.h"

exit_steps exit_work_steps;
volatile sig_atomic_t key_wait_active;

namespace {

volatile sig_atomic_t exit_done;

void exit_at_end(void) { exit_work(EXIT_NORMAL); }

}  // namespace

// In this order: the displayer still running is ended (it draws into our
// segment); the dumps are written and the text left on the screen is shown
// on the host terminal (they compose from the segment, so they come before
// it goes); the frontend gives the display back; the host terminal gets its
// mode back; the segment is unmapped and its name removed. Each step runs at
// most once. On a signal only what is async-signal-safe runs: no frontend,
// and the segment's name removed without unmapping it; a signal that cut
// into anything writes only the console log already held.
void exit_work(exit_path how) {
    const exit_steps &s = exit_work_steps;
    end_running_child();
    if (exit_done) {
        // A signal during the normal exit work: what it may not have done yet.
        if (how != EXIT_NORMAL) {
            console_log_flush();
            terminal_restore();
            if (s.segment_unlink) s.segment_unlink();
        }
        return;
    }
    exit_done = 1;
    if (s.dumps && how != EXIT_SIGNAL_CUT) s.dumps();
    else console_log_flush();
    if (how == EXIT_NORMAL && s.frontend_end) s.frontend_end();
    terminal_restore();
    if (how == EXIT_NORMAL) {
        if (s.segment_release) s.segment_release();
    } else if (s.segment_unlink) {
        s.segment_unlink();
    }
}

void platform_exit_hook(void) {
    static bool hooked;
    if (!hooked) hooked = atexit(exit_at_end) == 0;
}
