// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC-98 screen: graphics plane, 16 palette registers, text plane.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/machine/console_parser.h"

constexpr int SCREEN_W = 640;   // graphics plane width in pixels
constexpr int SCREEN_H = 400;   // graphics plane height in pixels
constexpr int REG_COUNT = 16;   // palette registers
constexpr int REG_LEVEL_MAX = 15;
constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int CELL_W = 8;       // pixels per text column
constexpr int CELL_H = 16;      // pixels per text row

// The graphics plane and registers. It lives in a shared-memory segment, so
// that the displayer, a child process, draws straight into the running screen.
constexpr uint32_t GFX_MAGIC = 0x4353564d;  // "MVSC"
constexpr uint32_t GFX_VERSION = 1;
constexpr const char GFX_SHM_ENV[] = "MORVENTA_SCREEN_SHM";  // segment name for the child

struct gfx_block {
    uint32_t magic;                       // GFX_MAGIC
    uint32_t version;                     // GFX_VERSION
    uint32_t width, height;               // SCREEN_W, SCREEN_H
    uint32_t serial;                      // bumped by every change of pixels or registers
    uint8_t regs[REG_COUNT][3];           // register levels red, green, blue, 0..15
    uint8_t pixels[SCREEN_H][SCREEN_W];   // register number 0..15 per pixel
};

enum cell_kind : uint8_t {
    CELL_SINGLE = 0,  // a single-byte character (0x20 is blank)
    CELL_LEAD = 1,    // first byte of a double-byte character; the next cell is its trail
    CELL_TRAIL = 2,   // second byte of the double-byte character in the cell before
};

struct text_cell {
    uint8_t code;  // the byte shown in this cell
    uint8_t attr;  // attribute colour 30..37
    uint8_t kind;  // cell_kind
};

struct text_plane {
    text_cell cell[TEXT_ROWS][TEXT_COLS];
    int row, col;       // cursor, 0-based
    uint8_t attr;       // attribute for the next characters (37 white at start)
    con_parser parser;  // interpreter state between writes
};

extern gfx_block *gfx;        // the running screen's graphics plane and registers
extern text_plane text;       // the running screen's text plane
extern uint32_t text_serial;  // bumped by every change of the text plane

// Maps the graphics block, in shared memory when the host allows it (else in
// our own memory). Returns 0 on success. Idempotent.
int screen_init(void);
// Unmaps the block and removes its shared-memory name. Safe to call twice.
void screen_release(void);
// The shared-memory name of the block, for the displayer's environment; "" when none.
const char *screen_shm_name(void);
// Maps the existing block named name (a child drawing into its parent's
// screen): checks magic, version, width and height. 0 on success, -1 (and
// gfx unchanged) otherwise. screen_release unmaps it without removing the name.
int screen_attach_shm(const char *name);
// The registers at graphics start: the machine's 16 default colours.
void screen_default_registers(gfx_block *g);

// The text plane (text_plane.cpp).
void text_reset(text_plane *tp);  // all cells blank in attribute 37, cursor home
// Interprets console bytes: text (Shift-JIS), ESC *, ESC [ r ; c H, ESC [ n m,
// ESC [ 0 K, ESC [ n D, BS, CR, LF. Anything else is consumed harmlessly.
void con_feed(text_plane *tp, const uint8_t *bytes, size_t n);
