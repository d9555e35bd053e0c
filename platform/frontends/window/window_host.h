// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the host's window system.
#pragma once
#include <SDL.h>

// True unless the window's display has no window manager to carry out a
// fullscreen request (X11 without one).
bool window_manager_present(SDL_Window *win);

// Before SDL's video starts: the host's guard over display errors, which
// SDL keeps under its own and gives back when its video ends (on X11, where
// a display is named: an error ends the process as Xlib's own handler does,
// but during the clean-up below).
void window_host_before_video(void);
// Before the window and the display are given back: an error the display
// reports for a request of ours then (an X11 window manager may have let go
// of the window first) is passed over, where Xlib's own handler would end
// the process from inside the clean-up.
void window_host_quiet_teardown(void);

// The program's name, which the window's title begins with.
const char *window_host_program_name(void);
// The pipe that carries a signal's byte to the waker thread, both ends
// closed on exec; false when there is none.
bool window_host_wake_pipe(int fds[2]);

// The SDL video drivers that show a window a user can see, in the order
// they are tried (SDL falls back by itself to drivers that show nothing).
extern const char *const WINDOW_DISPLAY_DRIVERS[];
extern const int WINDOW_DISPLAY_DRIVER_COUNT;
