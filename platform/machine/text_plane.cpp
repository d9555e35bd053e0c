// SPDX-License-Identifier: GPL-3.0-or-later
// The text plane of the emulated screen and the console bytes' effect on it:
// the parser's receiver that puts characters in cells, moves the cursor,
// wraps and scrolls, erases and clears.
#include <cstring>

#include "platform/machine/console_parser.h"
#include "platform/machine/screen.h"

namespace {

constexpr uint8_t BLANK = 0x20;

inline void blank_cell(text_cell &c, uint8_t attr) { c = {BLANK, attr, CELL_SINGLE}; }

void scroll_up(text_plane *tp) {
    memmove(&tp->cell[0][0], &tp->cell[1][0], sizeof(text_cell) * TEXT_COLS * (TEXT_ROWS - 1));
    for (text_cell &c : tp->cell[TEXT_ROWS - 1]) blank_cell(c, tp->attr);
}

inline void next_row(text_plane *tp) {
    if (++tp->row >= TEXT_ROWS) {
        scroll_up(tp);
        tp->row = TEXT_ROWS - 1;
    }
}

inline void advance(text_plane *tp, int cols) {
    tp->col += cols;
    if (tp->col >= TEXT_COLS) {  // the console wraps at once
        tp->col = 0;
        next_row(tp);
    }
}

void put_single(text_plane *tp, uint8_t b) {
    text_cell *row = tp->cell[tp->row];
    int col = tp->col;
    // Overwriting one half of a pair blanks the other half.
    if (row[col].kind == CELL_LEAD) {
        if (col + 1 < TEXT_COLS) blank_cell(row[col + 1], tp->attr);
    } else if (row[col].kind == CELL_TRAIL) {
        if (col > 0) blank_cell(row[col - 1], tp->attr);
    }
    row[col] = {b, tp->attr, CELL_SINGLE};
    advance(tp, 1);
}

void put_pair(text_plane *tp, uint8_t lead, uint8_t trail) {
    if (tp->col >= TEXT_COLS - 1) {  // would straddle column 80: the pair moves whole
        tp->col = 0;
        next_row(tp);
    }
    text_cell *row = tp->cell[tp->row];
    int col = tp->col;
    if (row[col].kind == CELL_TRAIL && col > 0) blank_cell(row[col - 1], tp->attr);
    if (row[col + 1].kind == CELL_LEAD && col + 2 < TEXT_COLS) blank_cell(row[col + 2], tp->attr);
    row[col] = {lead, tp->attr, CELL_LEAD};
    row[col + 1] = {trail, tp->attr, CELL_TRAIL};
    advance(tp, 2);
}

void erase_to_eol(text_plane *tp) {
    text_cell *row = tp->cell[tp->row];
    int col = tp->col;
    if (row[col].kind == CELL_TRAIL && col > 0) blank_cell(row[col - 1], tp->attr);
    for (int c = col; c < TEXT_COLS; c++) blank_cell(row[c], tp->attr);
}

void clear_all(text_plane *tp) {
    for (auto &row : tp->cell)
        for (text_cell &c : row) blank_cell(c, tp->attr);
    tp->row = tp->col = 0;
}

inline int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The parser's receiver that writes onto one plane. The console knows
// ESC *, ESC [ r ; c H, ESC [ n m, ESC [ 0 K, ESC [ n D, BS, CR and LF;
// every other sequence and control byte shows nothing.
struct plane_receiver {
    text_plane *tp;  // the plane written to

    void text(uint8_t b) { put_single(tp, b); }
    void pair(uint8_t lead, uint8_t trail) { put_pair(tp, lead, trail); }

    void control(uint8_t b) {
        if (b == '\r') tp->col = 0;
        else if (b == '\n') next_row(tp);
        else if (b == '\b' && tp->col > 0) tp->col--;
    }

    void esc(uint8_t final, bool plain) {
        if (plain && final == '*') clear_all(tp);  // clear, cursor home; the attribute stays
    }

    void csi(const parser_state &ps, uint8_t final, bool plain) {
        if (!plain) return;
        int count = parser_param_count(ps);
        switch (final) {
        case 'H': {  // cursor to row ; column, 1-based; missing or 0 mean 1
            int r = ps.param[0] ? ps.param[0] : 1;
            int c = count > 1 && ps.param[1] ? ps.param[1] : 1;
            tp->row = clamp(r, 1, TEXT_ROWS) - 1;
            tp->col = clamp(c, 1, TEXT_COLS) - 1;
            break;
        }
        case 'm':  // attribute: 30..37 a colour, 0 (or none) white
            for (int i = 0; i < count; i++) {
                int v = ps.param[i];
                if (v == 0) tp->attr = ATTR_WHITE;
                else if (v >= ATTR_FIRST && v <= ATTR_LAST) tp->attr = static_cast<uint8_t>(v);
            }
            break;
        case 'K':  // erase from the cursor to the end of the row
            if (ps.param[0] == 0) erase_to_eol(tp);
            break;
        case 'D': {  // cursor left, stopping at column 1
            int n = ps.param[0] ? ps.param[0] : 1;
            tp->col = tp->col > n ? tp->col - n : 0;
            break;
        }
        default:
            break;
        }
    }
};

}  // namespace

void text_reset(text_plane *tp) {
    if (!tp) return;
    uint32_t serial = tp->serial;
    *tp = text_plane{};
    tp->serial = serial;
    touch(tp);
}

void text_feed(text_plane *tp, const uint8_t *bytes, size_t n) {
    if (!tp || !bytes || n == 0) return;
    tp->row = clamp(tp->row, 0, TEXT_ROWS - 1);
    tp->col = clamp(tp->col, 0, TEXT_COLS - 1);
    plane_receiver rx{tp};
    parser_feed(tp->parser, bytes, n, rx);
    touch(tp);
}
