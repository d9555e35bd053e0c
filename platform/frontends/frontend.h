// SPDX-License-Identifier: GPL-3.0-or-later
// The narrow seam between the emulated machine and whatever shows it, the
// frontend's side: the table a frontend fills, and all that a frontend may
// read of the machine or ask of it, as calls and as the table a module gets.
// The only platform header a frontend includes, beside the byte primitives
// of platform/text/sjis_bytes.h; the programs' side, choosing and loading a
// frontend, is frontend_choice.h.
#pragma once
#include <cstddef>
#include <cstdint>

// What open returns: the graphics start's result codes.
constexpr int FRONTEND_OK = 0;           // grOk
constexpr int FRONTEND_NO_DISPLAY = -2;  // grNotDetected

struct frontend {
    const char *name;              // value of MORVENTA_VIDEO that selects it
    int (*open)(void);             // graphics start: FRONTEND_OK or a negative graph error code
    void (*close)(void);           // graphics end (closegraph)
    bool (*wait_key)(void);        // blocks until the key queue holds a key; false at the end of key input
    void (*text_input)(bool on);   // a line field starts or stops reading
    void (*at_exit)(bool graphics_open);  // process end: show what is left, give the display back
};

// The screen's size as a frontend shows it.
constexpr int FRONTEND_SCREEN_W = 640;  // pixels
constexpr int FRONTEND_SCREEN_H = 400;
constexpr int FRONTEND_TEXT_COLS = 80;  // text cells
constexpr int FRONTEND_TEXT_ROWS = 25;
constexpr int FRONTEND_CELL_W = 8;      // pixels per text cell
constexpr int FRONTEND_CELL_H = 16;

// ---- what a frontend may read of the machine or ask of it ----
// The change counters of the screen: a frontend composes again when either
// differs from the frame it shows, as a host polls an emulator's frame.
struct frontend_serials {
    uint32_t gfx;   // the graphics plane and registers (also bumped by the displayer)
    uint32_t text;  // the text plane
};
frontend_serials frontend_screen_serials(void);
// The whole screen composed: pitch in pixels, at least FRONTEND_SCREEN_W.
void frontend_compose(uint32_t *out, int pitch);
// The text cursor: row 0..24, column 0..80 (80: past the row's end).
void frontend_cursor(int *row, int *col);
// The screen font's glyph of a Unicode character: rows[0..15] with bit 15
// the leftmost pixel; the width in cells, 1 or 2 (a character with no
// Shift-JIS code gives the two-cell box).
int frontend_glyph(uint32_t code_point, uint16_t rows[FRONTEND_CELL_H]);
// Keys: a frontend pushes the bytes the user typed into the machine's one
// key queue, which getch takes from; its wait_key returns once the queue
// holds one. Dropping them is for a window that goes away.
void frontend_push_keys(const uint8_t *bytes, size_t n);
bool frontend_keys_waiting(void);
void frontend_drop_keys(void);
// Committed text (UTF-8, NUL-terminated) pushed as Shift-JIS key bytes; a
// character with no Shift-JIS code, and a byte that is not valid UTF-8,
// give nothing. The count of bytes pushed.
size_t frontend_push_text(const char *utf8);
// A file dropped on the window (its path, UTF-8): a picture of the current
// folder queues the keys of M and its name, a 48-byte RGB palette file those
// of R, when the editor's key loop waits for a command key (the pointer
// view's active). Null when the keys went into the queue, else why not
// (UTF-8, in the locale's language, valid until the next call); the reason
// is shown in the title as well.
const char *frontend_drop_file(const char *path_utf8, bool key_loop_waits);
// The picture name for the title, as UTF-8, with " - <reason>" after a failed
// load; "" when none.
const char *frontend_title(void);
// The pointer: what a click or the wheel may act on. Active only while the
// editor's key loop waits for a command key (conio_key_loop); a prompt, the
// help screen and every other key wait leave it inactive.
struct frontend_pointer_view {
    bool active;        // the editor's key loop waits for a command key
    int bar_row;        // the menu bar's first text row, 0-based
    int selected_slot;  // the selected display slot, 0..15
};
frontend_pointer_view frontend_pointer(void);
// What the pointer does in the key loop, as the program lays out its menu
// bar and binds its keys: what a text cell of the bar is, and the keys of
// the selection and the levels. Set by the program (the editor, before its
// loop); null until then, and a click types nothing.
struct frontend_spot {
    bool on_bar;  // the cell is on one of the bar's rows
    int slot;     // the display slot whose square or level digit the cell is; -1 none
    int level;    // a digit's level, 0 red, 1 green, 2 blue; -1 the slot's square
};
struct frontend_pointer_map {
    frontend_spot (*spot)(int row, int col, int bar_row);  // text cells, 0-based, as the view has bar_row
    int slots;            // display slots: the selection runs round from the last to the first
    int level_max;        // a level runs 0 to this: a longer wheel turn counts as this many notches
    char previous, next;  // the keys that select the previous, the next slot
    char up[3], down[3];  // the keys that raise, lower red, green, blue
};
void frontend_set_pointer_map(const frontend_pointer_map *map);
const frontend_pointer_map *frontend_get_pointer_map(void);
// The display slot (drawing colour) that shows the screen's pixel at x, y:
// the one whose register the pixel holds; -1 outside the screen.
int frontend_slot_at(int x, int y);
// A frontend whose key wait is not free of locks (it composes and runs a
// toolkit inside it) sets a wake-up while it is up: a terminating signal in
// the key wait then only records itself and calls it, async-signal-safe, and
// the wait calls frontend_end_if_signalled at each turn, where the exit work
// runs. Null takes it away.
void frontend_set_signal_wake(void (*wake)(void));
void frontend_end_if_signalled(void);

// ---- the same calls as one table, for a frontend module ----
// A module does not take the machine's functions from the program by name:
// the program hands its entry this table at load, as a host hands an
// emulator core its callbacks. The entry refuses (null) a table of another
// version or one shorter than it knows. A new call goes at the end with the
// version raised.
constexpr uint32_t FRONTEND_HOST_VERSION = 1;
struct frontend_host {
    uint32_t version;  // FRONTEND_HOST_VERSION
    uint32_t size;     // sizeof(frontend_host) as the program knows it
    frontend_serials (*screen_serials)(void);
    void (*compose)(uint32_t *out, int pitch);
    void (*cursor)(int *row, int *col);
    int (*glyph)(uint32_t code_point, uint16_t rows[FRONTEND_CELL_H]);
    void (*push_keys)(const uint8_t *bytes, size_t n);
    bool (*keys_waiting)(void);
    void (*drop_keys)(void);
    size_t (*push_text)(const char *utf8);
    const char *(*drop_file)(const char *path_utf8, bool key_loop_waits);
    const char *(*title)(void);
    frontend_pointer_view (*pointer)(void);
    const frontend_pointer_map *(*get_pointer_map)(void);
    int (*slot_at)(int x, int y);
    void (*set_signal_wake)(void (*wake)(void));
    void (*end_if_signalled)(void);
};
// The window module's entry, by this name: its frontend table, null for a
// host table it does not take.
constexpr const char FRONTEND_WINDOW_ENTRY[] = "morventa_window_frontend_v2";
using frontend_window_entry = const frontend *(*)(const frontend_host *host);
