// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's video started on a display that a user can see, the scale a window
// asks for, and its frame kept on the screen: shared by morventa's window and
// fadeview's player.
#pragma once
#include <SDL.h>

#include "platform/frontends/window/window_input.h"

constexpr int WINDOW_DEFAULT_SCALE = 2;
constexpr int WINDOW_MAX_SCALE = 16;

// Starts SDL's video: the driver SDL_VIDEODRIVER names, else the first of
// x11, wayland (where its socket can exist) and KMSDRM that starts. SDL
// would otherwise fall back to its offscreen driver and open a window no key
// can reach. Leaves SDL's signal handlers off: the program owns its signals.
bool window_video_start(void);

// MORVENTA_SCALE: 0 when unset or empty; a whole number 1 to 16; anything
// else is told on standard error, under the program's name, and gives the
// default.
int window_scale_asked(const char *program);

// The frame the window system draws around win (made, maybe still hidden):
// all 0 when it tells none yet (an X11 window manager frames a window only
// once it is shown, and places it on the screen itself).
window_borders window_frame_of(SDL_Window *win);
// The same once win is shown: where a window manager frames it (X11), its
// frame is told a moment later, waited for up to FRAME_WAIT_MS; all 0 with
// no window manager, or none told by then.
constexpr int FRAME_WAIT_MS = 300;
window_borders window_frame_once_shown(SDL_Window *win);
