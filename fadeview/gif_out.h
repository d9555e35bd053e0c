// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIF output of a script's frames through giflib: one 640 x 400
// image per frame with the frame's palette as its local colour table (a
// level v as 17 v), the pixels the plane's palette numbers, the frame's
// duration in hundredths of a second.
#pragma once
#include <cstdio>
#include <string>

#include "fadeview/frames.h"

struct fv_gif_options {
    int step_ms;  // one step
    bool loop;    // the NETSCAPE2.0 loop extension: play for ever
};

// Hundredths of a second that frame i (from 0) of a run shows, so that the
// sum over the frames follows the steps' milliseconds without drift.
int fv_gif_delay_cs(int i, int step_ms);

// Writes frames [first, first + count) of s to f. Each distinct image is
// compressed once; every frame reuses its code blocks. false with a reason.
bool fv_write_gif_stream(std::FILE *f, const fv_script &s, const fv_pictures &p, int first, int count,
                         const fv_gif_options &o, std::string *why);
// The same into a file, replaced only by rename of a complete one.
bool fv_write_gif(const std::string &path, const fv_script &s, const fv_pictures &p, int first, int count,
                  const fv_gif_options &o, std::string *why);
