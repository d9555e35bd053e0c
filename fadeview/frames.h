// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's frames on the emulated screen: the script's pictures found in
// the script's folder and decoded, and a frame put into the graphics plane
// and registers, from where the composition makes its pixels.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "picture/zq_format.h"
#include "fadeview/script_reader.h"

struct gfx_block;
struct screen;

struct fv_pictures {
    std::vector<std::unique_ptr<zq_picture>> by_index;  // per script picture; null when unreadable
    std::vector<std::string> paths;                     // per script picture: the host path read, "" when none
    std::unique_ptr<zq_picture> chosen;                 // --picture, in place of every picture line
};

constexpr size_t FV_SCRIPT_MAX = 64u << 20;  // a script longer than 64 MiB is refused

constexpr size_t FV_READ_BLOCK = 64u << 10;  // the script is read and parsed in blocks of this size

// Reads the script at a host path into s, block by block, keeping the frames
// of transition keep only (index; -1 for all); false with a reason.
bool fv_load_script(const std::string &path, fv_script *s, std::string *why, int keep = -1);

// Reads and decodes a picture at a host path; false with a reason.
bool fv_load_picture(const std::string &path, zq_picture *pic, std::string *why);

// A picture name from a script (Shift-JIS, '\' as separator, a drive prefix
// meaning nothing) as a host path inside dir, each component found with
// ASCII case ignored when the exact name is missing. A name that climbs out
// ("..") is refused; an absolute one is looked for by its last component in
// dir. The file found must lie inside dir, links resolved. false with a reason.
bool fv_resolve_picture(const std::string &dir, const std::string &sjis_name, std::string *path,
                        std::string *why);

// Loads every picture the script names, from dir; a picture that cannot be
// read gives one line in warnings and shows as the swatch strip.
void fv_load_script_pictures(const fv_script &s, const std::string &dir, fv_pictures *p,
                             std::vector<std::string> *warnings);

// The picture a frame shows: --picture, else its picture line's; null for the strip.
const zq_picture *fv_frame_picture(const fv_pictures &p, const fv_frame &f);
// Index of the image a frame shows (for caches): -2 --picture, -1 strip, else the picture's.
int fv_frame_image(const fv_pictures &p, const fv_frame &f);

// The levels a frame shows (red, green, blue by palette number): its own, the
// picture's (above 15 as 15), or the machine's start colours; all 0 when the
// graphics switch is off (the plane hidden shows black).
void fv_frame_levels(const fv_frame &f, const zq_picture *pic, uint8_t out[FV_ENTRIES][3]);

// Puts a picture's pixels into the plane (zq_draw), or, for null, the strip:
// the 16 entries as bars of 40 pixels, entry 0 at the left.
void fv_draw_image(const zq_picture *pic, gfx_block *g);
// Sets the 16 registers and bumps the serial.
void fv_set_registers(gfx_block *g, const uint8_t levels[FV_ENTRIES][3]);

// fadeview's own screen, its block blank and its text plane empty, which
// the frames are drawn into and composed from. Call once before composing.
screen *fv_screen(void);

// Directory part of a path ("." when it has none).
std::string fv_dir_of(const std::string &path);
