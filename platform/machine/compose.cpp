// Composition of the emulated screen into RGB pixels, and the text plane as
// UTF-8 text. Text row r (0-based) covers pixel rows 16r..16r+15, column k
// pixel columns 8k..8k+7; a double-byte character spans its lead's and its
// trail's columns.
#include "platform/machine/compose.h"

#include "platform/machine/font.h"
#include "platform/machine/screen.h"
#include "platform/dos/sjis.h"

#include <bit>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MV_COMPOSE_SSSE3 1
#endif

namespace {

constexpr uint8_t BLANK = 0x20;
constexpr int ATTR_FIRST = 30, ATTR_LAST = 37, ATTR_DEFAULT = 37;
constexpr int ATTR_COUNT = ATTR_LAST - ATTR_FIRST + 1;
// A pixel row is first laid out as colour numbers: 0..15 the registers,
// TEXT_COLOUR + a (a = attribute index 0..7) a glyph pixel; then each number
// is looked up in a 32-entry table of the frame's colours.
constexpr int TEXT_COLOUR = REG_COUNT;
constexpr int COLOUR_COUNT = 32;

int attr_index(int attr) { return (attr < ATTR_FIRST || attr > ATTR_LAST ? ATTR_DEFAULT : attr) - ATTR_FIRST; }

struct frame_colours {
    alignas(16) uint8_t red[COLOUR_COUNT], green[COLOUR_COUNT], blue[COLOUR_COUNT];
    uint32_t xrgb[COLOUR_COUNT];
};

// Register levels as 8-bit channels: v shows as 17 v, a level above 15 as 15.
uint8_t level_channel(uint8_t v) { return (uint8_t)(17 * (v > REG_LEVEL_MAX ? REG_LEVEL_MAX : v)); }

void frame_colours_build(frame_colours *fc) {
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
    for (int x = 0; x < SCREEN_W; x++) out[x] = src[x] & 15;
}

// The colour numbers of pixel row y: the graphics plane's registers (0..15),
// then glyph row i of the text row's pieces over them.
void colour_row(int y, const glyph_piece *pieces, int n, int i, uint8_t out[SCREEN_W]) {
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
    const int mask = WIDE ? 31 : 15;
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
    for (int x = 0; x < SCREEN_W; x++) dst[x] = fc.xrgb[src[x] & (WIDE ? 31 : 15)];
}

#ifdef MV_COMPOSE_SSSE3
// Sixteen pixels at a time. A byte shuffle looks up 16 table entries, and
// zeroes a lane whose index has bit 7 set: numbers 0..15 are looked up in the
// low half of a channel's table, 16..31 in the high half, and the two or'ed.
struct ssse3_tables {
    __m128i red_lo, green_lo, blue_lo, red_hi, green_hi, blue_hi;
};

__attribute__((target("ssse3"))) inline ssse3_tables ssse3_load(const frame_colours &fc) {
    return {_mm_load_si128((const __m128i *)fc.red),        _mm_load_si128((const __m128i *)fc.green),
            _mm_load_si128((const __m128i *)fc.blue),       _mm_load_si128((const __m128i *)(fc.red + 16)),
            _mm_load_si128((const __m128i *)(fc.green + 16)), _mm_load_si128((const __m128i *)(fc.blue + 16))};
}

// The channels of 16 pixels. WIDE: numbers 0..31 (a row with glyph pixels);
// else 0..15, straight from the graphics plane, where only the register bits
// of a pixel count.
template <bool WIDE>
__attribute__((target("ssse3"))) inline void ssse3_lookup(const ssse3_tables &t, __m128i v, __m128i *r, __m128i *g,
                                                          __m128i *b) {
    if (!WIDE) {
        __m128i idx = _mm_and_si128(v, _mm_set1_epi8(15));
        *r = _mm_shuffle_epi8(t.red_lo, idx);
        *g = _mm_shuffle_epi8(t.green_lo, idx);
        *b = _mm_shuffle_epi8(t.blue_lo, idx);
        return;
    }
    const __m128i top = _mm_set1_epi8((char)0x80);
    v = _mm_and_si128(v, _mm_set1_epi8(31));
    __m128i high = _mm_cmpgt_epi8(v, _mm_set1_epi8(15));  // 0xff for 16..31
    __m128i idx_lo = _mm_or_si128(v, _mm_and_si128(high, top));
    __m128i idx_hi = _mm_or_si128(v, _mm_andnot_si128(high, top));
    *r = _mm_or_si128(_mm_shuffle_epi8(t.red_lo, idx_lo), _mm_shuffle_epi8(t.red_hi, idx_hi));
    *g = _mm_or_si128(_mm_shuffle_epi8(t.green_lo, idx_lo), _mm_shuffle_epi8(t.green_hi, idx_hi));
    *b = _mm_or_si128(_mm_shuffle_epi8(t.blue_lo, idx_lo), _mm_shuffle_epi8(t.blue_hi, idx_hi));
}

// Interleaving 16 pixels into 48 bytes R G B: output block k (16 bytes)
// takes its byte t from channel (16 k + t) % 3 of pixel (16 k + t) / 3.
struct interleave_masks {
    uint8_t m[3][3][16];  // [block][channel][byte]
};
alignas(16) constexpr interleave_masks interleave = [] {
    interleave_masks im{};
    for (int k = 0; k < 3; k++)
        for (int ch = 0; ch < 3; ch++)
            for (int t = 0; t < 16; t++) {
                int j = 16 * k + t;
                im.m[k][ch][t] = j % 3 == ch ? (uint8_t)(j / 3) : 0x80;
            }
    return im;
}();

template <bool WIDE>
__attribute__((target("ssse3"))) void rgb_row_ssse3(const uint8_t *src, uint8_t *dst, const frame_colours &fc) {
    const ssse3_tables t = ssse3_load(fc);
    const __m128i *m = (const __m128i *)interleave.m;  // 9 masks, block-major
    for (int x = 0; x < SCREEN_W; x += 16, dst += 48) {
        __m128i r, g, b;
        ssse3_lookup<WIDE>(t, _mm_loadu_si128((const __m128i *)(src + x)), &r, &g, &b);
        __m128i o0 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, _mm_load_si128(m + 0)),
                                               _mm_shuffle_epi8(g, _mm_load_si128(m + 1))),
                                  _mm_shuffle_epi8(b, _mm_load_si128(m + 2)));
        __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, _mm_load_si128(m + 3)),
                                               _mm_shuffle_epi8(g, _mm_load_si128(m + 4))),
                                  _mm_shuffle_epi8(b, _mm_load_si128(m + 5)));
        __m128i o2 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, _mm_load_si128(m + 6)),
                                               _mm_shuffle_epi8(g, _mm_load_si128(m + 7))),
                                  _mm_shuffle_epi8(b, _mm_load_si128(m + 8)));
        _mm_storeu_si128((__m128i *)dst, o0);
        _mm_storeu_si128((__m128i *)(dst + 16), o1);
        _mm_storeu_si128((__m128i *)(dst + 32), o2);
    }
}

template <bool WIDE>
__attribute__((target("ssse3"))) void xrgb_row_ssse3(const uint8_t *src, uint32_t *dst, const frame_colours &fc) {
    const ssse3_tables t = ssse3_load(fc);
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < SCREEN_W; x += 16) {
        __m128i r, g, b;
        ssse3_lookup<WIDE>(t, _mm_loadu_si128((const __m128i *)(src + x)), &r, &g, &b);
        // Little-endian 0x00RRGGBB is the bytes B G R 0.
        __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
        __m128i r0_lo = _mm_unpacklo_epi8(r, zero), r0_hi = _mm_unpackhi_epi8(r, zero);
        __m128i *out = (__m128i *)(dst + x);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(bg_lo, r0_lo));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bg_lo, r0_lo));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bg_hi, r0_hi));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bg_hi, r0_hi));
    }
}

bool simd_allowed = true;

bool have_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes && simd_allowed;
}
#endif

// Composes the running screen row by row: put_row(y, numbers, from_plane)
// writes pixel row y out. A row without glyph pixels is handed over straight
// from the graphics plane (from_plane: only its register bits count); any
// other row as colour numbers 0..31.
template <typename PutRow>
void compose_rows(PutRow put_row) {
    glyph_piece pieces[TEXT_COLS];
    uint8_t line[SCREEN_W];
    for (int r = 0; r < TEXT_ROWS; r++) {
        unsigned used;
        int n = text_row_pieces(text.cell[r], pieces, &used);
        for (int i = 0; i < CELL_H; i++) {
            int y = r * CELL_H + i;
            if (!(used >> i & 1) && gfx) {
                put_row(y, gfx->pixels[y], true);
            } else {
                colour_row(y, pieces, n, i, line);
                put_row(y, line, false);
            }
        }
    }
}

}  // namespace

void compose_use_simd(bool on) {
#ifdef MV_COMPOSE_SSSE3
    simd_allowed = on;
#else
    (void)on;
#endif
}

uint32_t attr_rgb(int attr) {
    // 30 + (blue << 2 | green << 1 | red), each channel fully on or off.
    int bits = attr_index(attr);
    return (bits & 1 ? 0xff0000u : 0) | (bits & 2 ? 0x00ff00u : 0) | (bits & 4 ? 0x0000ffu : 0);
}

void compose_rgb24(uint8_t *out) {
    if (!out) return;
    frame_colours fc;
    frame_colours_build(&fc);
    void (*plain)(const uint8_t *, uint8_t *, const frame_colours &) = rgb_row<false>;
    void (*wide)(const uint8_t *, uint8_t *, const frame_colours &) = rgb_row<true>;
#ifdef MV_COMPOSE_SSSE3
    if (have_ssse3()) {
        plain = rgb_row_ssse3<false>;
        wide = rgb_row_ssse3<true>;
    }
#endif
    const size_t row_bytes = (size_t)SCREEN_W * 3;
    compose_rows([&](int y, const uint8_t *colours, bool from_plane) {
        (from_plane ? plain : wide)(colours, out + (size_t)y * row_bytes, fc);
    });
}

void compose_xrgb32(uint32_t *out, int pitch) {
    if (!out) return;
    if (pitch == 0) pitch = SCREEN_W;
    if (pitch < SCREEN_W) return;
    frame_colours fc;
    frame_colours_build(&fc);
    void (*plain)(const uint8_t *, uint32_t *, const frame_colours &) = xrgb_row<false>;
    void (*wide)(const uint8_t *, uint32_t *, const frame_colours &) = xrgb_row<true>;
#ifdef MV_COMPOSE_SSSE3
    if (have_ssse3()) {
        plain = xrgb_row_ssse3<false>;
        wide = xrgb_row_ssse3<true>;
    }
#endif
    compose_rows([&](int y, const uint8_t *colours, bool from_plane) {
        (from_plane ? plain : wide)(colours, out + (size_t)y * pitch, fc);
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
