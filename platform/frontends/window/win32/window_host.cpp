// SPDX-License-Identifier: GPL-3.0-or-later
// The window system on Windows: its own video driver, and always a window
// manager (fullscreen is SDL's own).
#include "platform/frontends/window/window_host.h"

const char *const WINDOW_DISPLAY_DRIVERS[] = {"windows"};
const int WINDOW_DISPLAY_DRIVER_COUNT = 1;

bool window_manager_present(SDL_Window *) { return true; }

void window_host_before_video(void) {}
void window_host_quiet_teardown(void) {}
