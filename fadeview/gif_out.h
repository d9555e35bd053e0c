// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIF output of a script's frames: a 640 x 400 animation whose
// every frame, put over the ones before it as GIF decoders do, is the
// frame's image under the frame's palette (a level v as 17 v), shown for the
// frame's hundredths of a second. Steps that look the same are one GIF frame.
#pragma once
#include <cstdio>
#include <string>

#include "fadeview/frames.h"

struct fv_gif_options {
    int step_ms;  // one step
    bool loop;    // the NETSCAPE2.0 loop extension: play for ever
};

constexpr int FV_GIF_DELAY_MAX = 65535;  // hundredths of a second one GIF frame can hold

// Hundredths of a second that step i (from 0) of a run shows, so that the
// sum over the steps follows the steps' milliseconds without drift.
int fv_gif_delay_cs(int i, int step_ms);

// Writes frames [first, first + count) of s to f. false with a reason.
bool fv_write_gif_stream(std::FILE *f, const fv_script &s, const fv_pictures &p, int first, int count,
                         const fv_gif_options &o, std::string *why);
// The same into a file, replaced only by rename of a complete one.
bool fv_write_gif(const std::string &path, const fv_script &s, const fv_pictures &p, int first, int count,
                  const fv_gif_options &o, std::string *why);
