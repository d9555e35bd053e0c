// SPDX-License-Identifier: GPL-3.0-or-later
// The window system on Windows: its own video driver, and always a window
// manager (fullscreen is SDL's own).
#include "platform/frontends/window/window_host.h"

#include <fcntl.h>
#include <io.h>

const char *window_host_program_name(void) { return mv_program_short_name(); }

bool window_host_wake_pipe(int fds[2]) { return _pipe(fds, 4096, _O_BINARY | _O_NOINHERIT) == 0; }

const char *const WINDOW_DISPLAY_DRIVERS[] = {"windows"};
const int WINDOW_DISPLAY_DRIVER_COUNT = 1;

bool window_manager_present(SDL_Window *) { return true; }

void window_host_before_video(void) {}
void window_host_quiet_teardown(void) {}
