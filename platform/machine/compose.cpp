// SPDX-License-Identifier: GPL-3.0-or-later
// Composition of the emulated screen into RGB pixels, and the text plane as
// UTF-8 text. Text row r (0-based) covers pixel rows 16r..16r+15, column k
// pixel columns 8k..8k+7; a double-byte character spans its lead's and its
// trail's columns.
#include "platform/machine/compose.h"

#include "platform/machine/font.h"
#include "platform/machine/screen.h"
#include "platform/text/sjis.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint8_t BLANK = 0x20;
// A pixel row is first laid out as colour numbers: 0..15 the registers,
// TEXT_COLOUR + a (a = attribute index 0..7) a glyph pixel; then each number
// is looked up in a 32-entry table of the frame's colours.
constexpr int TEXT_COLOUR = REG_COUNT;
constexpr int COLOUR_COUNT = 32;
constexpr int REG_MASK = REG_COUNT - 1;  // a pixel's register bits
static_assert((REG_COUNT & REG_MASK) == 0 && TEXT_COLOUR + ATTR_COUNT <= COLOUR_COUNT);

int attr_index(int attr) { return (attr < ATTR_FIRST || attr > ATTR_LAST ? ATTR_WHITE : attr) - ATTR_FIRST; }

struct frame_colours {
    alignas(16) uint8_t red[COLOUR_COUNT], green[COLOUR_COUNT], blue[COLOUR_COUNT];
    uint32_t xrgb[COLOUR_COUNT];
};

// Register levels as 8-bit channels: v shows as 17 v, a level above 15 as 15.
uint8_t level_channel(uint8_t v) { return (uint8_t)(17 * (v > REG_LEVEL_MAX ? REG_LEVEL_MAX : v)); }

void frame_colours_build(const gfx_block *gfx, frame_colours *fc) {
    memset(fc, 0, sizeof *fc);
    for (int i = 0; i < REG_COUNT; i++) {
        fc->red[i] = gfx ? level_channel(gfx->regs[i][0]) : 0;
        fc->green[i] = gfx ? level_channel(gfx->regs[i][1]) : 0;
        fc->blue[i] = gfx ? level_channel(gfx->regs[i][2]) : 0;
    }
    for (int a = 0; a < ATTR_COUNT; a++) {
        uint32_t c = attr_rgb(ATTR_FIRST + a);
        fc->red[TEXT_COLOUR + a] = (uint8_t)(c >> 16);
        fc->green[TEXT_COLOUR + a] = (uint8_t)(c >> 8);
        fc->blue[TEXT_COLOUR + a] = (uint8_t)c;
    }
    for (int i = 0; i < COLOUR_COUNT; i++)
        fc->xrgb[i] = (uint32_t)fc->red[i] << 16 | (uint32_t)fc->green[i] << 8 | fc->blue[i];
}

// Glyph bits go onto a row of colour numbers 8 pixels at a time: for each
// byte of bits (bit 7 the leftmost pixel) a mask of 8 bytes, 0xff where a
// pixel is set, and each attribute's colour number in all 8 bytes.
struct blend_tables {
    uint64_t mask[256];
    uint64_t fill[ATTR_COUNT];
};

const blend_tables &blends() {
    static const blend_tables tables = [] {
        blend_tables t{};
        for (int bits = 0; bits < 256; bits++) {
            uint8_t m[8];
            for (int i = 0; i < 8; i++) m[i] = bits >> (7 - i) & 1 ? 0xff : 0;
            memcpy(&t.mask[bits], m, 8);
        }
        for (int a = 0; a < ATTR_COUNT; a++) {
            uint8_t f[8];
            memset(f, TEXT_COLOUR + a, 8);
            memcpy(&t.fill[a], f, 8);
        }
        return t;
    }();
    return tables;
}

// A text row's visible glyphs as 8-pixel pieces: bits of each of the 16
// pixel rows (bit 7 the leftmost), the piece's first pixel column and the
// attribute's index 0..7. One piece per column at most.
struct glyph_piece {
    uint8_t bits[CELL_H];
    int x;
    int attr;
};

void put_single(glyph_piece *pc, const uint8_t *g, int x, int attr) {
    memcpy(pc->bits, g, CELL_H);
    pc->x = x;
    pc->attr = attr;
}

// Blank cells and trail cells draw nothing; a lead cell draws its pair 16
// pixels wide over its own and its trail's columns. Returns the piece count;
// rows_used gets a bit for each pixel row (0..15) that has a set pixel.
int text_row_pieces(const text_cell *row, glyph_piece pieces[TEXT_COLS], unsigned *rows_used) {
    int n = 0;
    for (int c = 0; c < TEXT_COLS; c++) {
        const text_cell &cell = row[c];
        int x = c * CELL_W;
        if (cell.kind == CELL_SINGLE) {
            if (cell.code != BLANK) put_single(&pieces[n++], glyph_single(cell.code), x, attr_index(cell.attr));
        } else if (cell.kind == CELL_LEAD) {
            int a = attr_index(cell.attr);
            if (c + 1 < TEXT_COLS && row[c + 1].kind == CELL_TRAIL) {
                const uint16_t *g = glyph_double(cell.code, row[c + 1].code);
                glyph_piece &left = pieces[n++], &right = pieces[n++];
                for (int i = 0; i < CELL_H; i++) {
                    left.bits[i] = (uint8_t)(g[i] >> 8);
                    right.bits[i] = (uint8_t)g[i];
                }
                left.x = x;
                right.x = x + CELL_W;
                left.attr = right.attr = a;
                c++;
            } else {
                // A lead without its trail: a box in its own column.
                put_single(&pieces[n++], glyph_single_box(), x, a);
            }
        }
        // A trail without its lead (or an unknown kind) draws nothing.
    }
    uint64_t any[2] = {0, 0};  // the pieces' rows or'ed, 8 rows a word
    for (int k = 0; k < n; k++) {
        uint64_t w[2];
        memcpy(w, pieces[k].bits, CELL_H);
        any[0] |= w[0];
        any[1] |= w[1];
    }
    uint8_t rows[CELL_H];
    memcpy(rows, any, CELL_H);
    unsigned used = 0;
    for (int i = 0; i < CELL_H; i++)
        if (rows[i]) used |= 1u << i;
    *rows_used = used;
    return n;
}

void register_numbers(const uint8_t *__restrict src, uint8_t *__restrict out) {
    for (int x = 0; x < SCREEN_W; x++) out[x] = src[x] & REG_MASK;
}

// The colour numbers of pixel row y: the graphics plane's registers (0..15),
// then glyph row i of the text row's pieces over them.
void colour_row(const gfx_block *gfx, int y, const glyph_piece *pieces, int n, int i, uint8_t out[SCREEN_W]) {
    if (gfx) {
        register_numbers(gfx->pixels[y], out);
    } else {
        memset(out, 0, SCREEN_W);
    }
    const blend_tables &t = blends();
    for (int k = 0; k < n; k++) {
        uint8_t bits = pieces[k].bits[i];
        if (!bits) continue;
        uint64_t w, m = t.mask[bits];
        memcpy(&w, out + pieces[k].x, 8);
        w = (w & ~m) | (t.fill[pieces[k].attr] & m);
        memcpy(out + pieces[k].x, &w, 8);
    }
}

// One pixel row of colour numbers out as R G B bytes or XRGB words: 0..31
// when WIDE, else a graphics plane row whose register bits alone count.
template <bool WIDE>
void rgb_row(const uint8_t *src, uint8_t *dst, const frame_colours &fc) {
    const int mask = WIDE ? COLOUR_COUNT - 1 : REG_MASK;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels as one 8-byte and one 4-byte store; a colour as the
        // word whose bytes in memory are R G B.
        uint64_t c[COLOUR_COUNT];
        for (int i = 0; i < COLOUR_COUNT; i++) c[i] = fc.red[i] | fc.green[i] << 8 | fc.blue[i] << 16;
        for (int x = 0; x < SCREEN_W; x += 4, dst += 12) {
            uint64_t p0 = c[src[x] & mask], p1 = c[src[x + 1] & mask];
            uint64_t p2 = c[src[x + 2] & mask], p3 = c[src[x + 3] & mask];
            uint64_t lo = p0 | p1 << 24 | p2 << 48;
            uint32_t hi = (uint32_t)(p2 >> 16 | p3 << 8);
            memcpy(dst, &lo, 8);
            memcpy(dst + 8, &hi, 4);
        }
    } else {
        for (int x = 0; x < SCREEN_W; x++, dst += 3) {
            int p = src[x] & mask;
            dst[0] = fc.red[p];
            dst[1] = fc.green[p];
            dst[2] = fc.blue[p];
        }
    }
}

template <bool WIDE>
void xrgb_row(const uint8_t *src, uint32_t *dst, const frame_colours &fc) {
    for (int x = 0; x < SCREEN_W; x++) dst[x] = fc.xrgb[src[x] & (WIDE ? COLOUR_COUNT - 1 : REG_MASK)];
}

// Composes a screen row by row: put_row(y, numbers, from_plane)
// writes pixel row y out. A row without glyph pixels is handed over straight
// from the graphics plane (from_plane: only its register bits count); any
// other row as colour numbers 0..31.
template <typename PutRow>
void compose_rows(const screen &s, PutRow put_row) {
    const gfx_block *gfx = s.gfx;
    glyph_piece pieces[TEXT_COLS];
    uint8_t line[SCREEN_W];
    for (int r = 0; r < TEXT_ROWS; r++) {
        unsigned used;
        int n = text_row_pieces(s.text.cell[r], pieces, &used);
        for (int i = 0; i < CELL_H; i++) {
            int y = r * CELL_H + i;
            if (!(used >> i & 1) && gfx) {
                put_row(y, gfx->pixels[y], true);
            } else {
                colour_row(gfx, y, pieces, n, i, line);
                put_row(y, line, false);
            }
        }
    }
}

}  // namespace

uint32_t attr_rgb(int attr) {
    // 30 + (blue << 2 | green << 1 | red), each channel fully on or off.
    int bits = attr_index(attr);
    return (bits & 1 ? 0xff0000u : 0) | (bits & 2 ? 0x00ff00u : 0) | (bits & 4 ? 0x0000ffu : 0);
}

void compose_rgb24(const screen &s, uint8_t *out) {
    if (!out) return;
    frame_colours fc;
    frame_colours_build(s.gfx, &fc);
    const size_t row_bytes = (size_t)SCREEN_W * 3;
    compose_rows(s, [&](int y, const uint8_t *colours, bool from_plane) {
        uint8_t *row = out + (size_t)y * row_bytes;
        if (from_plane) {
            rgb_row<false>(colours, row, fc);
        } else {
            rgb_row<true>(colours, row, fc);
        }
    });
}

void compose_xrgb32(const screen &s, uint32_t *out, int pitch) {
    if (!out) return;
    if (pitch == 0) pitch = SCREEN_W;
    if (pitch < SCREEN_W) return;
    frame_colours fc;
    frame_colours_build(s.gfx, &fc);
    compose_rows(s, [&](int y, const uint8_t *colours, bool from_plane) {
        uint32_t *row = out + (size_t)y * pitch;
        if (from_plane) {
            xrgb_row<false>(colours, row, fc);
        } else {
            xrgb_row<true>(colours, row, fc);
        }
    });
}

std::string text_dump_utf8(const text_plane &tp) {
    std::string out;
    out.reserve(TEXT_ROWS * (TEXT_COLS + 1));
    for (int r = 0; r < TEXT_ROWS; r++) {
        const text_cell *row = tp.cell[r];
        std::string line;
        for (int c = 0; c < TEXT_COLS; c++) {
            const text_cell &cell = row[c];
            char bytes[2] = {(char)cell.code, 0};
            if (cell.kind == CELL_LEAD && c + 1 < TEXT_COLS && row[c + 1].kind == CELL_TRAIL) {
                bytes[1] = (char)row[c + 1].code;
                line += sjis_to_utf8(bytes, 2);
                c++;
            } else if (cell.kind == CELL_TRAIL) {
                line += ' ';  // a trail without its lead shows nothing
            } else {
                line += sjis_to_utf8(bytes, 1);  // a lone lead byte decodes as U+FFFD
            }
        }
        size_t end = line.find_last_not_of(' ');
        line.erase(end == std::string::npos ? 0 : end + 1);
        out += line;
        out += '\n';
    }
    return out;
}
