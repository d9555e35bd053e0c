// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated PC-98 screen: graphics plane, 16 palette registers, text plane.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine/console_parser.h"
#include "platform/machine/wiring.h"

constexpr int SCREEN_W = 640;   // graphics plane width in pixels
constexpr int SCREEN_H = 400;   // graphics plane height in pixels
constexpr int REG_COUNT = 16;   // palette registers
constexpr int REG_LEVEL_MAX = 15;  // a register's red, green and blue levels are 0..15
constexpr int REG_CHANNELS = 3;    // red, green, blue
constexpr int TEXT_COLS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int CELL_W = 8;       // pixels per text column
constexpr int CELL_H = 16;      // pixels per text row
// Text attributes: ESC [ 30..37 m, bit 0 red, bit 1 green, bit 2 blue.
constexpr uint8_t ATTR_FIRST = 30;  // black
constexpr uint8_t ATTR_LAST = 37;   // white
constexpr uint8_t ATTR_WHITE = 37;  // at start and after ESC [ 0 m; a cell's attribute out of range shows as it
constexpr int ATTR_COUNT = ATTR_LAST - ATTR_FIRST + 1;

// The graphics plane and registers. It lives in a shared-memory segment, so
// that the displayer, a child process, draws straight into the running screen.
constexpr uint32_t GFX_MAGIC = 0x4353564d;  // "MVSC"
constexpr uint32_t GFX_VERSION = 1;
constexpr const char GFX_SHM_ENV[] = "MORVENTA_SCREEN_SHM";  // segment name for the child

struct gfx_block {
    uint32_t magic;                       // GFX_MAGIC
    uint32_t version;                     // GFX_VERSION
    uint32_t width, height;               // SCREEN_W, SCREEN_H
    uint32_t serial;                      // bumped (touch) by every change of pixels or registers
    uint8_t regs[REG_COUNT][REG_CHANNELS];  // register levels red, green, blue, 0..15
    uint8_t pixels[SCREEN_H][SCREEN_W];   // register number 0..15 per pixel
};

enum cell_kind : uint8_t {
    CELL_SINGLE = 0,  // a single-byte character (0x20 is blank)
    CELL_LEAD = 1,    // first byte of a double-byte character; the next cell is its trail
    CELL_TRAIL = 2,   // second byte of the double-byte character in the cell before
};

// A cell and a plane start blank: a blank in attribute 37, cursor home.
struct text_cell {
    uint8_t code = 0x20;        // the byte shown in this cell
    uint8_t attr = ATTR_WHITE;  // attribute colour 30..37
    uint8_t kind = CELL_SINGLE; // cell_kind
};

struct text_plane {
    text_cell cell[TEXT_ROWS][TEXT_COLS];
    int row = 0, col = 0;        // cursor, 0-based
    uint8_t attr = ATTR_WHITE;   // attribute for the next characters (37 white at start)
    parser_state parser{};         // interpreter state between writes
    uint32_t serial = 0;         // bumped (touch) by every change of the plane
};


// One emulated screen: what the console writes and the composition reads.
struct screen {
    gfx_block *gfx;   // graphics plane and registers (the running screen's: in the shared segment)
    text_plane text;  // text plane, in our own memory
};


// A change of a block or a plane is told by bumping its serial, with
// release order: a reader that loads the serial with acquire order sees the
// change (the displayer bumps the block's from its own process).
inline void touch(gfx_block *g) { __atomic_add_fetch(&g->serial, 1, __ATOMIC_RELEASE); }
inline void touch(text_plane *tp) { __atomic_add_fetch(&tp->serial, 1, __ATOMIC_RELEASE); }

// Maps the graphics block, in shared memory when the host allows it (else in
// our own memory). Returns 0 on success. Idempotent.
int screen_init(void);
// Unmaps the block and removes its shared-memory name. Safe to call twice.
void screen_release(void);
// The shared-memory name of the block, for the displayer's environment; "" when none.
const char *screen_shm_name(void);
// Maps the existing block named name (a child drawing into its parent's
// screen): checks magic, version, width and height. 0 on success, -1 (and
// pc98.gfx unchanged) otherwise. screen_release unmaps it without removing the name.
int screen_attach_shm(const char *name);
// The graphics screen's phase, set by initgraph and closegraph.
enum graphics_phase : uint8_t {
    GRAPHICS_NEVER = 0,  // initgraph not called yet
    GRAPHICS_OPEN,       // started and not closed
    GRAPHICS_CLOSED,     // closegraph done
    GRAPHICS_FAILED,     // the last start failed: terminal mode
};
graphics_phase graphics_state(void);
void graphics_state_set(graphics_phase ph);

// The graphics block in our own memory: the running screen's before a
// shared segment is mapped and when none can be (segment.h).
extern gfx_block screen_private;

// The running machine: its screen, and the rest of what the DOS-named calls
// keep between two calls, so that one assignment puts a run's start back
// (machine_start).
struct machine_draw {  // the display calls' drawing state
    int colour = 15;        // setcolor
    int fill_pattern = 1;   // setfillstyle's pattern (SOLID_FILL)
    int fill_colour = 15;   // setfillstyle's colour
    int last_result = 0;    // what graphresult gives next (grOk)
};
struct machine_pointer {  // the key loop as the pointer may act on it (frontend_pointer)
    bool active = false;    // the editor's key loop waits for a command key
    int bar_row = 0;        // the menu bar's first text row, 0-based
    int selected_slot = 0;  // the selected display slot
};
struct machine : screen {
    std::string keys;       // the key queue: bytes pushed, not yet taken from key_head on
    size_t key_head = 0;
    machine_pointer pointer;
    machine_draw draw;
    graphics_phase phase = GRAPHICS_NEVER;  // initgraph and closegraph
};

// The running program's machine: the display calls draw into its screen,
// the console writes it, the frontends and the dumps compose it, getch takes
// its keys. Tools and tests that compose pictures of their own make their
// own screen (screen_own).
extern machine pc98;
// A machine as a run starts it, on m's graphics block (a mapped segment
// stays), the text plane blank with its serial going on (bumped).
machine machine_start(const machine &m);

// The registers at graphics start: the machine's 16 default colours.
void screen_default_registers(gfx_block *g);
// A screen of one's own over block: the block blank (header set, pixels
// and registers 0), the text plane blank.
screen screen_own(gfx_block *block);

// The text plane (text_plane.cpp).
// All cells blank in attribute 37, cursor home, the parser in ground; the
// serial goes on (bumped).
void text_reset(text_plane *tp);
// Interprets console bytes: text (Shift-JIS), ESC *, ESC [ r ; c H, ESC [ n m,
// ESC [ 0 K, ESC [ n D, BS, CR, LF. Anything else is consumed harmlessly.
void text_feed(text_plane *tp, const uint8_t *bytes, size_t n);
