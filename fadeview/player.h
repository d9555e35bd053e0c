// SPDX-License-Identifier: GPL-3.0-or-later
// The window player: a script's frames over its picture in an SDL2 window,
// one step at a time, with keys to pause, step, jump and loop, and --watch
// to play what is appended to the script as it is written.
#pragma once
#include <string>

#include "fadeview/frames.h"

struct fv_player_options {
    std::string script_path;  // host path
    std::string picture;      // --picture, "" for the script's own
    int step_ms;
    bool loop;                // at start; L toggles
    bool watch;
    int transition;           // only this one (index), -1 for all
    int scale_halves;         // --scale in halves (1 is half size, 2 whole, up to 32), 0 for the default
};

// The window's scale in halves under --watch without --scale: beside the
// editor's window (morventa's own scale, editor_scale, on the same usable
// area), at most the default scale; half size when nothing larger fits.
int fv_watch_scale_halves(int usable_w, int usable_h, int editor_scale);

// FADEVIEW_STEP_LOG: a file that receives, at the end, how well the steps
// keep their time: p50, p95 and max in ms of the difference between the
// time from one step's frame presented to the next and --step-ms; then the
// lateness (due moment to presented) and the presenting itself.
constexpr const char FV_STEP_LOG_ENV[] = "FADEVIEW_STEP_LOG";

// Plays until Q, Escape or the window's close; without --watch also at the
// end of a run that does not loop. The script and pictures are loaded (s may
// be empty under --watch). Returns the exit status.
int fv_play_window(const fv_player_options &o, fv_script *s, fv_pictures *p);

// The player lives in the module fadeview-window.so (with SDL), which
// fadeview loads only when a window opens; the module takes the reader's and
// the machine's functions from the program. Its entry, by this name:
constexpr const char FV_WINDOW_ENTRY[] = "fadeview_play_window_v1";
using fv_window_entry = int (*)(const fv_player_options *o, fv_script *s, fv_pictures *p);
