// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the window tests: a private Xvfb server, programs run in the
// background, window captures (xwd), PNG files, and a small X client for
// what the command-line tools cannot do (closing a window as a window
// manager does, watching for windows being shown). Every wait is bounded.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"

struct xvfb_server {
    child_run run;        // the server
    std::string display;  // ":N"
};
// Starts Xvfb on a free display number (it picks one itself: -displayfd),
// of the screen given (1600 x 1000 x 24 unless told), no TCP. False with the
// reason when it cannot.
bool xvfb_start(xvfb_server &x, std::string *why, const char *screen = "1600x1000x24");
void xvfb_stop(xvfb_server &x);

// Starts program in the background (start_child): standard input from
// /dev/null, output to the files given ("" for /dev/null), env entries
// "NAME=value" set and the names in unset removed. end_child waits for it.
child_run start_background(const std::string &program, const std::vector<std::string> &args,
                           const std::string &cwd, const std::vector<std::string> &env,
                           const std::vector<std::string> &unset, const std::string &out_path,
                           const std::string &err_path);

// Runs an X tool (xdotool, xwd) against display; its standard output.
std::string x_tool(const std::string &display, const std::string &tool,
                   const std::vector<std::string> &args, int *status = nullptr);
// The id of the first shown window whose title starts with prefix (and, when pid
// is not 0, that the process pid owns), or 0 after timeout_ms.
unsigned long wait_window(const std::string &display, const std::string &prefix, int timeout_ms,
                          pid_t pid = 0);
// The window's title (UTF-8) once it reads want, waited for up to
// timeout_ms; else the last one read. (xdotool's search matches only the
// ASCII of a title: this reads the whole.)
std::string wait_title(const std::string &display, unsigned long window, const std::string &want, int timeout_ms);

struct rgb_image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // R G B per pixel, rows top to bottom
    uint32_t at(int x, int y) const {
        const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};
// The window's contents from the X server, through xwd.
bool capture_window(const std::string &display, unsigned long window, rgb_image &out);
// Captures until two captures taken 300 ms apart agree (at most timeout_ms).
bool capture_settled(const std::string &display, unsigned long window, rgb_image &out, int timeout_ms);
// Captures until the window shows something other than from and has settled.
bool capture_changed(const std::string &display, unsigned long window, const rgb_image &from,
                     rgb_image &out, int timeout_ms);
bool read_png(const std::string &path, rgb_image &out);
// How many window pixels differ from the screen image scaled by scale
// (each screen pixel a scale x scale block at the window's top left corner).
long count_scaled_mismatch(const rgb_image &window, const rgb_image &screen, int scale);

// A connection of our own to the X server (Xlib, loaded at run time).
struct x_client;
x_client *x_connect(const std::string &display);  // null when it cannot
void x_disconnect(x_client *c);
// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
bool x_request_close(x_client *c, unsigned long window);
// Binds keysym to a spare keycode for good, so that a client started later
// finds it in its first keymap. xdotool binds a character missing from the
// keymap only for the moment of the key, and a slow client that looks the
// key up after the binding is undone sees no symbol at all.
bool x_map_keysym(x_client *c, unsigned long keysym);
// Starts counting top-level windows being shown (MapNotify on the root).
void x_watch_maps(x_client *c);
int x_maps_seen(x_client *c);

// One Xvfb for the whole test process, started at the first call and stopped
// at exit; DISPLAY is set to it. False with the reason when there is none.
bool shared_xvfb(std::string *display, std::string *why);
