// Glyphs from the Shinonome bitmap fonts, read through FreeType. Both faces
// carry one charmap of encoding none that is indexed by the JIS code itself:
// JIS X 0201 bytes in the 8 x 16 face, JIS X 0208 row/cell words in the
// 16 x 16 face. Each glyph is turned into rows of bits at its first use and
// kept; a code that a face lacks (or a face that cannot be read) gives a box.
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int GLYPH_H = 16;
constexpr int JIS_SIDE = 94;                       // rows and cells 0x21..0x7E
constexpr int JIS_COUNT = JIS_SIDE * JIS_SIDE;

enum glyph_state : uint8_t { GLYPH_UNKNOWN = 0, GLYPH_FONT = 1, GLYPH_BOX = 2 };

// Boxes for codes the fonts lack: outlines, so that a missing character still
// takes its place in the line.
constexpr uint8_t BOX_SINGLE[GLYPH_H] = {
    0x00, 0x00, 0x7e, 0x42, 0x42, 0x42, 0x42, 0x42,
    0x42, 0x42, 0x42, 0x42, 0x42, 0x7e, 0x00, 0x00,
};
constexpr uint16_t BOX_DOUBLE[GLYPH_H] = {
    0x0000, 0x0000, 0x3ffc, 0x2004, 0x2004, 0x2004, 0x2004, 0x2004,
    0x2004, 0x2004, 0x2004, 0x2004, 0x2004, 0x3ffc, 0x0000, 0x0000,
};

std::mutex font_lock;  // guards the faces and the loading of glyphs
FT_Library ft_lib;
FT_Face face_single, face_double;
int ascent_single, ascent_double;  // baseline offset from the cell's top row
bool fonts_opened;

uint8_t single_bits[256][GLYPH_H];
std::atomic<uint8_t> single_state[256];
uint16_t double_bits[JIS_COUNT][GLYPH_H];
std::atomic<uint8_t> double_state[JIS_COUNT];

FT_Face open_face(const std::string &path, int width, int *ascent) {
    FT_Face face = nullptr;
    if (FT_New_Face(ft_lib, path.c_str(), 0, &face) != 0) return nullptr;
    bool sized = face->num_fixed_sizes > 0 ? FT_Select_Size(face, 0) == 0
                                           : FT_Set_Pixel_Sizes(face, width, GLYPH_H) == 0;
    if (!sized || face->num_charmaps < 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    *ascent = (int)(face->size->metrics.ascender >> 6);
    if (*ascent <= 0 || *ascent > GLYPH_H) *ascent = GLYPH_H - 2;  // the faces' own 14 + 2
    return face;
}

// Opens both faces once; one warning line names whatever could not be read.
void open_fonts_locked() {
    if (fonts_opened) return;
    fonts_opened = true;
    const char *dir = getenv(FONT_DIR_ENV);
    if (!dir || !*dir) dir = FONT_DIR_DEFAULT;
    std::string base(dir);
    if (base.back() != '/') base += '/';
    std::string path_single = base + FONT_SINGLE_FILE, path_double = base + FONT_DOUBLE_FILE;
    if (!ft_lib && FT_Init_FreeType(&ft_lib) != 0) ft_lib = nullptr;
    if (ft_lib) {
        face_single = open_face(path_single, 8, &ascent_single);
        face_double = open_face(path_double, 16, &ascent_double);
    }
    if (!face_single && !face_double)
        fprintf(stderr, "%s: cannot read fonts %s and %s; their characters show as boxes\n",
                program_invocation_short_name, path_single.c_str(), path_double.c_str());
    else if (!face_single || !face_double)
        fprintf(stderr, "%s: cannot read font %s; its characters show as boxes\n", program_invocation_short_name,
                (face_single ? path_double : path_single).c_str());
}

// Renders one glyph into rows of bits (bit width-1 the leftmost pixel), placed
// on the cell by the face's baseline. false when the face lacks the code.
bool render(FT_Face face, int ascent, unsigned code, int width, uint32_t rows[GLYPH_H]) {
    if (!face) return false;
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return false;
    const FT_Bitmap &bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    const unsigned char *top = bm.pitch >= 0 ? bm.buffer : bm.buffer - (ptrdiff_t)(bm.rows - 1) * bm.pitch;
    int y0 = ascent - slot->bitmap_top, x0 = slot->bitmap_left;
    for (int r = 0; r < GLYPH_H; r++) rows[r] = 0;
    for (int r = 0; r < (int)bm.rows; r++) {
        int y = y0 + r;
        if (y < 0 || y >= GLYPH_H) continue;
        const unsigned char *src = top + (ptrdiff_t)r * bm.pitch;
        for (int c = 0; c < (int)bm.width; c++) {
            int x = x0 + c;
            if (x < 0 || x >= width) continue;
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c >> 3] >> (7 - (c & 7))) & 1
                                                          : src[c] >= 128;
            if (on) rows[y] |= 1u << (width - 1 - x);
        }
    }
    return true;
}

}  // namespace

const uint8_t *glyph_single_box(void) { return BOX_SINGLE; }
const uint16_t *glyph_double_box(void) { return BOX_DOUBLE; }

uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
    // Leads 0x81..0x9F and 0xE0..0xEF each cover two JIS rows; trails
    // 0x40..0x9E (skipping 0x7F) are cells 1..94 of the odd row, 0x9F..0xFC
    // cells 1..94 of the even row.
    int row;
    if (lead >= 0x81 && lead <= 0x9f) row = (lead - 0x81) * 2 + 1;
    else if (lead >= 0xe0 && lead <= 0xef) row = (lead - 0xc1) * 2 + 1;
    else return 0;
    int cell;
    if (trail >= 0x40 && trail <= 0x7e) cell = trail - 0x3f;
    else if (trail >= 0x80 && trail <= 0x9e) cell = trail - 0x40;
    else if (trail >= 0x9f && trail <= 0xfc) { row += 1; cell = trail - 0x9e; }
    else return 0;
    return (uint16_t)(((row + 0x20) << 8) | (cell + 0x20));
}

const uint8_t *glyph_single(uint8_t code) {
    uint8_t st = single_state[code].load(std::memory_order_acquire);
    if (st == GLYPH_UNKNOWN) {
        std::lock_guard<std::mutex> hold(font_lock);
        st = single_state[code].load(std::memory_order_relaxed);
        if (st == GLYPH_UNKNOWN) {
            open_fonts_locked();
            uint32_t rows[GLYPH_H];
            st = render(face_single, ascent_single, code, 8, rows) ? GLYPH_FONT : GLYPH_BOX;
            for (int r = 0; r < GLYPH_H; r++) single_bits[code][r] = (uint8_t)rows[r];
            single_state[code].store(st, std::memory_order_release);
        }
    }
    return st == GLYPH_FONT ? single_bits[code] : BOX_SINGLE;
}

const uint16_t *glyph_double(uint8_t lead, uint8_t trail) {
    uint16_t jis = sjis_to_jis(lead, trail);
    if (jis == 0) return BOX_DOUBLE;
    int slot = ((jis >> 8) - 0x21) * JIS_SIDE + ((jis & 0xff) - 0x21);
    uint8_t st = double_state[slot].load(std::memory_order_acquire);
    if (st == GLYPH_UNKNOWN) {
        std::lock_guard<std::mutex> hold(font_lock);
        st = double_state[slot].load(std::memory_order_relaxed);
        if (st == GLYPH_UNKNOWN) {
            open_fonts_locked();
            uint32_t rows[GLYPH_H];
            st = render(face_double, ascent_double, jis, 16, rows) ? GLYPH_FONT : GLYPH_BOX;
            for (int r = 0; r < GLYPH_H; r++) double_bits[slot][r] = (uint16_t)rows[r];
            double_state[slot].store(st, std::memory_order_release);
        }
    }
    return st == GLYPH_FONT ? double_bits[slot] : BOX_DOUBLE;
}

void font_reset(void) {
    std::lock_guard<std::mutex> hold(font_lock);
    if (face_single) FT_Done_Face(face_single);
    if (face_double) FT_Done_Face(face_double);
    face_single = face_double = nullptr;
    if (ft_lib) FT_Done_FreeType(ft_lib);
    ft_lib = nullptr;
    fonts_opened = false;
    for (auto &s : single_state) s.store(GLYPH_UNKNOWN, std::memory_order_relaxed);
    for (auto &s : double_state) s.store(GLYPH_UNKNOWN, std::memory_order_relaxed);
}
