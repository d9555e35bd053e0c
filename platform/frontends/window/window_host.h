// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the host's window system.
#pragma once
#include <SDL.h>

// True unless the window's display has no window manager to carry out a
// fullscreen request (X11 without one).
bool window_manager_present(SDL_Window *win);

// The SDL video drivers that show a window a user can see, in the order
// they are tried (SDL falls back by itself to drivers that show nothing).
extern const char *const WINDOW_DISPLAY_DRIVERS[];
extern const int WINDOW_DISPLAY_DRIVER_COUNT;
