// Composition of the emulated screen into RGB pixels, and the text plane as
// UTF-8 text. Text row r (0-based) covers pixel rows 16r..16r+15, column k
// pixel columns 8k..8k+7; a double-byte character spans its lead's and its
// trail's columns.
#include "platform/compose.h"

#include "platform/font.h"
#include "platform/screen.h"
#include "platform/sjis.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MV_COMPOSE_SSSE3 1
#endif

namespace {

constexpr uint8_t BLANK = 0x20;
constexpr int ATTR_FIRST = 30, ATTR_LAST = 37, ATTR_DEFAULT = 37;
constexpr int ATTR_COUNT = ATTR_LAST - ATTR_FIRST + 1;

int attr_index(int attr) { return (attr < ATTR_FIRST || attr > ATTR_LAST ? ATTR_DEFAULT : attr) - ATTR_FIRST; }

// Register levels as 8-bit channels: v shows as 17 v, a level above 15 as 15.
struct frame_colours {
    uint32_t xrgb[REG_COUNT];
    alignas(16) uint8_t red[REG_COUNT], green[REG_COUNT], blue[REG_COUNT];
};

uint8_t level_channel(uint8_t v) { return (uint8_t)(17 * (v > REG_LEVEL_MAX ? REG_LEVEL_MAX : v)); }

void register_colours(frame_colours *fc) {
    for (int i = 0; i < REG_COUNT; i++) {
        fc->red[i] = level_channel(gfx->regs[i][0]);
        fc->green[i] = level_channel(gfx->regs[i][1]);
        fc->blue[i] = level_channel(gfx->regs[i][2]);
        fc->xrgb[i] = (uint32_t)fc->red[i] << 16 | (uint32_t)fc->green[i] << 8 | fc->blue[i];
    }
}

// Glyph rows are drawn 8 pixels at a time by masks: for each byte of glyph
// bits, the bytes of the output that its set pixels cover, as 64-bit words
// (24 bytes of R G B, or 32 bytes of XRGB), and each attribute's colour laid
// out the same way.
struct blend_tables {
    uint64_t mask_rgb[256][3];
    uint64_t mask_xrgb[256][4];
    uint64_t colour_rgb[ATTR_COUNT][3];
    uint64_t colour_xrgb[ATTR_COUNT];
};

const blend_tables &blends() {
    static const blend_tables tables = [] {
        blend_tables t{};
        for (int bits = 0; bits < 256; bits++) {
            uint8_t rgb[24] = {}, xrgb[32] = {};
            for (int i = 0; i < 8; i++)
                if (bits >> (7 - i) & 1) {
                    memset(rgb + 3 * i, 0xff, 3);
                    memset(xrgb + 4 * i, 0xff, 4);
                }
            memcpy(t.mask_rgb[bits], rgb, sizeof rgb);
            memcpy(t.mask_xrgb[bits], xrgb, sizeof xrgb);
        }
        for (int a = 0; a < ATTR_COUNT; a++) {
            uint32_t c = attr_rgb(ATTR_FIRST + a);
            uint8_t rgb[24];
            for (int i = 0; i < 8; i++) {
                rgb[3 * i] = (uint8_t)(c >> 16);
                rgb[3 * i + 1] = (uint8_t)(c >> 8);
                rgb[3 * i + 2] = (uint8_t)c;
            }
            memcpy(t.colour_rgb[a], rgb, sizeof rgb);
            t.colour_xrgb[a] = (uint64_t)c << 32 | c;
        }
        return t;
    }();
    return tables;
}

void blend_rgb(uint8_t *p, uint8_t bits, int attr) {
    const blend_tables &t = blends();
    for (int k = 0; k < 3; k++) {
        uint64_t w, m = t.mask_rgb[bits][k];
        memcpy(&w, p + 8 * k, 8);
        w = (w & ~m) | (t.colour_rgb[attr][k] & m);
        memcpy(p + 8 * k, &w, 8);
    }
}

void blend_xrgb(uint32_t *p, uint8_t bits, int attr) {
    const blend_tables &t = blends();
    for (int k = 0; k < 4; k++) {
        uint64_t w, m = t.mask_xrgb[bits][k];
        memcpy(&w, p + 2 * k, 8);
        w = (w & ~m) | (t.colour_xrgb[attr] & m);
        memcpy(p + 2 * k, &w, 8);
    }
}

// A text row's visible glyphs as 8-pixel pieces: bits of each of the 16
// pixel rows (bit 7 the leftmost), the piece's first pixel column and the
// attribute's index 0..7.
struct glyph_piece {
    uint8_t bits[CELL_H];
    int x;
    int attr;
};
constexpr int PIECES_MAX = TEXT_COLS + 1;  // a pair's two pieces fill its two columns

void put_single(glyph_piece *pc, const uint8_t *g, int x, int attr) {
    memcpy(pc->bits, g, CELL_H);
    pc->x = x;
    pc->attr = attr;
}

// Blank cells and trail cells draw nothing; a lead cell draws its pair 16
// pixels wide over its own and its trail's columns. Returns the piece count.
int text_row_pieces(const text_cell *row, glyph_piece pieces[PIECES_MAX]) {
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
    return n;
}

// One pixel row of the graphics plane through the registers.
void rgb_row(const uint8_t *src, uint8_t *dst, const frame_colours &fc) {
    for (int x = 0; x < SCREEN_W; x++, dst += 3) {
        int p = src[x] & 15;
        dst[0] = fc.red[p];
        dst[1] = fc.green[p];
        dst[2] = fc.blue[p];
    }
}

void xrgb_row(const uint8_t *src, uint32_t *dst, const frame_colours &fc) {
    for (int x = 0; x < SCREEN_W; x++) dst[x] = fc.xrgb[src[x] & 15];
}

#ifdef MV_COMPOSE_SSSE3
// Sixteen pixels at a time: the register number indexes a 16-byte table of
// each channel with one byte shuffle, and three more shuffles per 16 output
// bytes interleave the channels.
__attribute__((target("ssse3"))) void rgb_row_ssse3(const uint8_t *src, uint8_t *dst,
                                                    const frame_colours &fc) {
    alignas(16) static const struct lanes {
        uint8_t m[3][3][16];  // [output block][channel][byte]
        lanes() : m() {
            for (int k = 0; k < 3; k++)
                for (int ch = 0; ch < 3; ch++)
                    for (int t = 0; t < 16; t++) {
                        int j = 16 * k + t;
                        m[k][ch][t] = j % 3 == ch ? (uint8_t)(j / 3) : 0x80;
                    }
        }
    } lane;
    const __m128i low = _mm_set1_epi8(15);
    const __m128i lr = _mm_load_si128((const __m128i *)fc.red);
    const __m128i lg = _mm_load_si128((const __m128i *)fc.green);
    const __m128i lb = _mm_load_si128((const __m128i *)fc.blue);
    __m128i m[3][3];
    for (int k = 0; k < 3; k++)
        for (int ch = 0; ch < 3; ch++) m[k][ch] = _mm_load_si128((const __m128i *)lane.m[k][ch]);
    for (int x = 0; x < SCREEN_W; x += 16, dst += 48) {
        __m128i idx = _mm_and_si128(_mm_loadu_si128((const __m128i *)(src + x)), low);
        __m128i r = _mm_shuffle_epi8(lr, idx), g = _mm_shuffle_epi8(lg, idx), b = _mm_shuffle_epi8(lb, idx);
        for (int k = 0; k < 3; k++) {
            __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, m[k][0]), _mm_shuffle_epi8(g, m[k][1])),
                                     _mm_shuffle_epi8(b, m[k][2]));
            _mm_storeu_si128((__m128i *)(dst + 16 * k), v);
        }
    }
}

__attribute__((target("ssse3"))) void xrgb_row_ssse3(const uint8_t *src, uint32_t *dst,
                                                     const frame_colours &fc) {
    const __m128i low = _mm_set1_epi8(15), zero = _mm_setzero_si128();
    const __m128i lr = _mm_load_si128((const __m128i *)fc.red);
    const __m128i lg = _mm_load_si128((const __m128i *)fc.green);
    const __m128i lb = _mm_load_si128((const __m128i *)fc.blue);
    for (int x = 0; x < SCREEN_W; x += 16) {
        __m128i idx = _mm_and_si128(_mm_loadu_si128((const __m128i *)(src + x)), low);
        __m128i r = _mm_shuffle_epi8(lr, idx), g = _mm_shuffle_epi8(lg, idx), b = _mm_shuffle_epi8(lb, idx);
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

bool have_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}
#endif

}  // namespace

uint32_t attr_rgb(int attr) {
    // 30 + (blue << 2 | green << 1 | red), each channel fully on or off.
    int bits = attr_index(attr);
    return (bits & 1 ? 0xff0000u : 0) | (bits & 2 ? 0x00ff00u : 0) | (bits & 4 ? 0x0000ffu : 0);
}

// Each pixel row is written through the registers, then the glyph rows over
// it are blended in while the row is still in the cache.
void compose_rgb24(uint8_t *out) {
    if (!out) return;
    const size_t row_bytes = (size_t)SCREEN_W * 3;
    frame_colours fc;
    void (*row)(const uint8_t *, uint8_t *, const frame_colours &) = rgb_row;
    if (gfx) register_colours(&fc);
#ifdef MV_COMPOSE_SSSE3
    if (have_ssse3()) row = rgb_row_ssse3;
#endif
    glyph_piece pieces[PIECES_MAX];
    for (int r = 0; r < TEXT_ROWS; r++) {
        int n = text_row_pieces(text.cell[r], pieces);
        for (int i = 0; i < CELL_H; i++) {
            int y = r * CELL_H + i;
            uint8_t *dst = out + (size_t)y * row_bytes;
            if (gfx) row(gfx->pixels[y], dst, fc);
            else memset(dst, 0, row_bytes);
            for (int k = 0; k < n; k++)
                if (pieces[k].bits[i]) blend_rgb(dst + (size_t)pieces[k].x * 3, pieces[k].bits[i], pieces[k].attr);
        }
    }
}

void compose_xrgb32(uint32_t *out, int pitch) {
    if (!out) return;
    if (pitch == 0) pitch = SCREEN_W;
    if (pitch < SCREEN_W) return;
    frame_colours fc;
    void (*row)(const uint8_t *, uint32_t *, const frame_colours &) = xrgb_row;
    if (gfx) register_colours(&fc);
#ifdef MV_COMPOSE_SSSE3
    if (have_ssse3()) row = xrgb_row_ssse3;
#endif
    glyph_piece pieces[PIECES_MAX];
    for (int r = 0; r < TEXT_ROWS; r++) {
        int n = text_row_pieces(text.cell[r], pieces);
        for (int i = 0; i < CELL_H; i++) {
            int y = r * CELL_H + i;
            uint32_t *dst = out + (size_t)y * pitch;
            if (gfx) row(gfx->pixels[y], dst, fc);
            else memset(dst, 0, SCREEN_W * sizeof *dst);
            for (int k = 0; k < n; k++)
                if (pieces[k].bits[i]) blend_xrgb(dst + pieces[k].x, pieces[k].bits[i], pieces[k].attr);
        }
    }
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
