// SPDX-License-Identifier: GPL-3.0-or-later
// Windows always has its window manager: fullscreen is SDL's own.
#include "platform/frontends/window/window_host.h"

bool window_manager_present(SDL_Window *) { return true; }
