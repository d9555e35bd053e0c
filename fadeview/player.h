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
// fadeview loads only when a window opens. The module takes nothing from the
// program by name: the program hands its entry the reader's and the
// machine's calls as this table (version-checked, as frontend_host is). A
// new call goes at the end with the version raised.
constexpr uint32_t FV_PLAYER_HOST_VERSION = 1;
struct fv_player_host {
    uint32_t version;  // FV_PLAYER_HOST_VERSION
    uint32_t size;     // sizeof(fv_player_host) as the program knows it
    bool (*load_script)(const std::string &path, fv_script *s, std::string *why, int keep);
    void (*load_script_pictures)(const fv_script &s, const std::string &dir, fv_pictures *p,
                                 std::vector<std::string> *warnings);
    const zq_picture *(*frame_picture)(const fv_pictures &p, const fv_frame &f);
    int (*frame_image)(const fv_pictures &p, const fv_frame &f);
    void (*frame_levels)(const fv_frame &f, const zq_picture *pic, uint8_t out[FV_ENTRIES][3]);
    void (*draw_image)(const zq_picture *pic, gfx_block *g);
    void (*set_registers)(gfx_block *g, const uint8_t levels[FV_ENTRIES][3]);
    screen *(*screen_of)(void);
    std::string (*dir_of)(const std::string &path);
    std::string (*comment_utf8)(const fv_transition &t);
    fv_frame (*frame_at)(const fv_frame_list &frames, size_t i);
    void (*compose_xrgb32)(const screen &s, uint32_t *out, int pitch);
};
// The table fadeview hands the module (fadeview_main.cpp).
extern const fv_player_host FV_PLAYER_HOST;
// The entry, by this name: the exit status, 1 (said on standard error) for
// a table it does not take.
constexpr const char FV_WINDOW_ENTRY[] = "fadeview_play_window_v2";
using fv_window_entry = int (*)(const fv_player_host *host, const fv_player_options *o, fv_script *s,
                                fv_pictures *p);
