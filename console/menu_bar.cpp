// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar over the picture: a band of three text rows in the darkest
// entry's colour, the header of squares and command letters, the level
// digits of the 16 display slots with a swatch of each, and the strip of
// picture rows saved under the bar in the strip file (only ever the file
// this process made is read back or removed). Slot j owns the columns
// 3j + 1 to 3j + 3 of the header (its square and a blank, the swatch in the
// square) and of the readout (its red, green and blue digits).
#include "console/menu_bar.h"

#include <cstring>

#include "console/console.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "settings/settings.h"

// The strip file this process made and wrote whole, as it was then, kept
// open until the next save or the end of the run (while it is open, no other
// file can take its inode number); null when the last save could not make or
// write it. Only that file is read back or removed: another copy in the same
// folder, or a file of the user's, may stand at the name. Not part of the
// editor's state: an open file and the mark of the file on the disk, let go
// only by con_remove_strip_file; putting the state back by assignment must not
// drop them.
static dos_file *strip_held;
static dos_file_mark strip_mark;

// Sixteen times the square (Shift-JIS 0x81 0xA0) and a blank, then the
// letters of the commands marked for the bar (app/editor.cpp's table):
// "□ □ ... □ B W P X U O M R S\n".
static const char HEADER_LINE[] =
    "\x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 "
    "\x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 \x81\xa0 "
    "B W P X U O M R S\n";

constexpr int DARKEST_START = 100;  // above any sum of three levels 0..15
constexpr int READOUT_BUF = 256;    // the readout row's bytes, sequences included
constexpr int CELL_W = 8;           // pixels of a text cell
constexpr int CELL_H = 16;
constexpr int SLOT_W = SLOT_COLUMNS * CELL_W;  // pixels of a slot's columns
constexpr int BAR_RIGHT = 639;      // the bar spans the screen's width

// The palette number with the lowest sum of levels (held values), the lowest
// number among equal sums; 0 when no sum is below 100.
static int darkest_entry(void) {
    int16_t best = DARKEST_START;
    int k = 0;
    for (int i = 0; i < PALETTE_SIZE; i++) {
        const PaletteEntry &e = editor.cur_palette[i];
        int16_t s = static_cast<int16_t>(e.red + e.green + e.blue);
        if (s < best) {
            best = s;
            k = i;
        }
    }
    return k;
}

// Three digits of palette entry e: red, green, blue.
static char *put_digits(char *p, int e) {
    const PaletteEntry &entry = editor.cur_palette[e];
    *p++ = palette_level_char(entry.red);
    *p++ = palette_level_char(entry.green);
    *p++ = palette_level_char(entry.blue);
    return p;
}

// The decimal digits of v, as "%d" writes them.
static char *put_int(char *p, int v) {
    char digits[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) *p++ = '-';
    while (n) *p++ = digits[--n];
    return p;
}

// ESC [ n m
static char *put_attr(char *p, int attr) {
    *p++ = 27;
    *p++ = '[';
    p = put_int(p, attr);
    *p++ = 'm';
    return p;
}

void draw_menu_bar(int row) {
    con_clear();
    con_set_attr(editor.text_attr);
    editor.menu_row = static_cast<int16_t>(row);
    int top = CELL_H * (row - 1), bottom = top + BAR_ROWS * CELL_H - 1;
    save_strip(0, top, BAR_RIGHT, bottom, STRIP_FILE, editor.strip_image);
    fill_box(0, top, BAR_RIGHT, bottom, slot_map[darkest_entry()], 0);
    con_goto(row, 1);
    conio_printf("%s", HEADER_LINE);
    for (int j = 0; j < PALETTE_SIZE; j++) {
        char digits[3];
        put_digits(digits, slot_map[j]);
        conio_write(digits, sizeof digits);
        fill_box(SLOT_W * j + 2, top + 1, SLOT_W * j + 13, top + CELL_H - 2, j, 0);
    }
    apply_palette();
}

// The same bytes as attribute, cursor to (menu_row + 1, 1), per slot the
// optional highlight, the digits and the attribute back, and the erase to
// the end of the line, in one write.
void show_readout(void) {
    char buf[READOUT_BUF];
    char *p = put_attr(buf, editor.text_attr);
    *p++ = 27;
    *p++ = '[';
    p = put_int(p, editor.menu_row + 1);
    *p++ = ';';
    *p++ = '1';
    *p++ = 'H';
    for (int j = 0; j < PALETTE_SIZE; j++) {
        if (j == editor.sel_slot) p = put_attr(p, ATTR_SELECTED);
        p = put_digits(p, slot_map[j]);
        p = put_attr(p, editor.text_attr);
    }
    std::memcpy(p, "\x1b[0K", 4);
    p += 4;
    conio_write(buf, static_cast<size_t>(p - buf));
}

bar_spot con_bar_spot(int bar_row, int row, int col) {
    const int line = row - bar_row;  // 0 the header, 1 the readout, 2 the blank row
    const int slot = (col - 1) / SLOT_COLUMNS;
    bar_spot s{line >= 0 && line < BAR_ROWS, -1, -1};
    if (s.on_bar && line <= 1 && col >= 1 && slot < PALETTE_SIZE) {
        s.slot = slot;
        if (line == 1) s.level = (col - 1) % SLOT_COLUMNS;
    }
    return s;
}

void con_clear_readout(void) {
    con_goto(editor.menu_row + 1, 1);
    con_erase_eol();
    con_goto(editor.menu_row + 1, 1);
}

void save_strip(int x1, int y1, int x2, int y2, const char *name, void *image) {
    unsigned n = imagesize(x1, y1, x2, y2);
    bool fits = n <= static_cast<unsigned>(STRIP_IMAGE_SIZE);
    if (fits) getimage(x1, y1, x2, y2, image);
    con_goto(21, 2);
    // The file is made anew: this process's last strip is removed, if it is
    // still there as written; anything else at the name (a link, another
    // copy's strip, a file of the user's) stays, and the exclusive create
    // then fails, leaving image alone to hold the rows.
    con_remove_strip_file(name);
    // A script named like the strip file is the user's, even before it exists.
    if (!fits || dos_same_name(name, editor.out_name)) return;
    dos_file *f = dos_fopen(name, "wbx");
    if (!f) return;
    bool whole = dos_fwrite(image, n, 1, f) == 1;
    bool marked = dos_mark(f, &strip_mark);  // flushes: a full disk shows here
    if (whole && marked && !dos_ferror(f)) {
        strip_held = f;
        return;
    }
    // Not written whole: removed, and not read back.
    if (marked) dos_unlink_marked(name, strip_mark);
    dos_fclose(f);
}

// A missing or short strip file leaves the rest of image as the last save
// left it, so the restore still puts back the saved pixels. The file is read
// only when it is this process's last strip, unchanged, and its head (width
// and height) is the one saved; otherwise image alone holds them.
void restore_strip(int right, int bottom, int x, int y, const char *name, void *image) {
    unsigned char from_file[STRIP_IMAGE_SIZE];  // read here, copied into image only when it fits
    unsigned n = imagesize(0, 0, right, bottom);
    if (n > static_cast<unsigned>(STRIP_IMAGE_SIZE)) n = STRIP_IMAGE_SIZE;
    dos_file *f = strip_held ? dos_fopen(name, "rb") : nullptr;
    if (f) {
        bool ours = dos_is_marked(f, strip_mark);
        size_t got = ours ? dos_fread(from_file, 1, n, f) : 0;
        dos_fclose(f);
        if (got >= IMAGE_HEAD_SIZE && std::memcmp(from_file, image, IMAGE_HEAD_SIZE) == 0)
            std::memcpy(image, from_file, got);
    }
    putimage(x, y, image, COPY_PUT);
}

void con_restore_bar_strip(void) {
    restore_strip(BAR_RIGHT, BAR_ROWS * CELL_H, 0, CELL_H * (editor.menu_row - 1), STRIP_FILE, editor.strip_image);
}

void con_remove_strip_file(const char *name) {
    if (!strip_held) return;
    dos_unlink_marked(name, strip_mark);
    dos_fclose(strip_held);
    strip_held = nullptr;
}

void fill_box(int x1, int y1, int x2, int y2, int colour, int outline) {
    int old = getcolor();
    setcolor(colour);
    const int corners[10] = {x1, y1, x2, y1, x2, y2, x1, y2, x1, y1};
    if (outline == 0) {
        setfillstyle(SOLID_FILL, colour);
        fillpoly(4, corners);
    } else {
        drawpoly(5, corners);
    }
    setcolor(old);
}
