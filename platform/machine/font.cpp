// SPDX-License-Identifier: GPL-3.0-or-later
// Glyphs from the Shinonome bitmap fonts, read through FreeType. Both faces
// carry one charmap of encoding none that is indexed by the JIS code itself:
// JIS X 0201 bytes in the 8 x 16 face, JIS X 0208 row/cell words in the
// 16 x 16 face. A double-byte code that the 16 x 16 face lacks (the NEC
// row-13 specials, the IBM extensions) is drawn from unifont, by the Unicode
// code point that CP932 gives the pair; unifont is opened at the first such
// code. Each glyph is turned into rows of bits at its first use and kept; a
// code that no face has (or a face that cannot be read) gives a box.
#include "platform/machine/font.h"
#include "platform/text/sjis_bytes.h"
#include "platform/process/host.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int GLYPH_H = 16;
// Shift-JIS pairs: leads 0x81..0x9F and 0xE0..0xFC, trails 0x40..0xFC.
constexpr int SJIS_LEADS = (0x9f - 0x81 + 1) + (0xfc - 0xe0 + 1);
constexpr int SJIS_TRAILS = 0xfc - 0x40 + 1;
constexpr int SJIS_COUNT = SJIS_LEADS * SJIS_TRAILS;
constexpr const char SHINONOME_PACKAGE[] = "xfonts-shinonome";
constexpr const char FALLBACK_PACKAGE[] = "xfonts-unifont";

enum glyph_state : uint8_t { GLYPH_UNKNOWN = 0, GLYPH_FONT = 1, GLYPH_BOX = 2 };

std::mutex font_lock;  // guards the faces and the loading of glyphs
FT_Library ft_lib;
FT_Face face_single, face_double, face_fallback;
std::string bytes_single, bytes_double, bytes_fallback;  // each face's file, read whole
int ascent_single, ascent_double, ascent_fallback;  // baseline offset from the cell's top row
bool fonts_opened, fallback_opened;
bool fonts_warned;   // a font warning has been printed: at most one line per run
std::string font_base;  // the font folder, ending in '/'
iconv_t cp932 = reinterpret_cast<iconv_t>(-1);  // CP932 to UTF-32LE, opened with the fallback

uint8_t single_bits[256][GLYPH_H];
std::atomic<uint8_t> single_state[256];
uint16_t double_bits[SJIS_COUNT][GLYPH_H];
std::atomic<uint8_t> double_state[SJIS_COUNT];

// The pair's place in the double-byte tables; -1 outside Shift-JIS.
int sjis_slot(uint8_t lead, uint8_t trail) {
    if (!sjis_name_lead(lead)) return -1;  // CP932's lead bytes, 0x81..0x9F and 0xE0..0xFC
    int l = lead <= 0x9f ? lead - 0x81 : lead - 0xe0 + (0x9f - 0x81 + 1);
    if (trail < 0x40 || trail > 0xfc) return -1;
    return l * SJIS_TRAILS + (trail - 0x40);
}

// The whole of a regular file at path in bytes, read through the host's
// open(), which takes a path past MAX_PATH on Windows (FreeType's own file
// calls do not); false when it cannot be read or is larger than any font.
bool read_font_file(const std::string &path, std::string *bytes) {
    constexpr off_t FONT_FILE_MAX = 64 << 20;
    bytes->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= FONT_FILE_MAX;
    if (ok) bytes->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < bytes->size()) {
        ssize_t k = read(fd, bytes->data() + got, bytes->size() - got);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) ok = false;
        else got += static_cast<size_t>(k);
    }
    close(fd);
    if (!ok) bytes->clear();
    return ok;
}

// The face of the file at path, its bytes kept in bytes for as long as it lives.
FT_Face open_face(const std::string &path, std::string *bytes, int width, int *ascent) {
    FT_Face face = nullptr;
    if (!read_font_file(path, bytes)) return nullptr;
    if (FT_New_Memory_Face(ft_lib, reinterpret_cast<const FT_Byte *>(bytes->data()), static_cast<FT_Long>(bytes->size()),
                           0, &face) != 0) {
        bytes->clear();
        return nullptr;
    }
    bool sized = face->num_fixed_sizes > 0 ? FT_Select_Size(face, 0) == 0
                                           : FT_Set_Pixel_Sizes(face, width, GLYPH_H) == 0;
    if (!sized || face->num_charmaps < 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0) {
        FT_Done_Face(face);
        bytes->clear();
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
    static std::string default_dir;
    const char *dir = getenv(FONT_DIR_ENV);
    if (!dir || !*dir) {
        default_dir = font_dir_default();
        dir = default_dir.c_str();
    }
    font_base = dir;
    if (font_base.back() != '/') font_base += '/';
    std::string path_single = font_base + FONT_SINGLE_FILE, path_double = font_base + FONT_DOUBLE_FILE;
    if (!ft_lib && FT_Init_FreeType(&ft_lib) != 0) ft_lib = nullptr;
    if (ft_lib) {
        face_single = open_face(path_single, &bytes_single, 8, &ascent_single);
        face_double = open_face(path_double, &bytes_double, 16, &ascent_double);
    }
    if (face_single && face_double) return;
    fonts_warned = true;
    if (access(dir, R_OK | X_OK) != 0)
        fprintf(stderr, "%s: cannot read the font folder %s: %s; characters show as boxes (the fonts come with %s)\n",
                host_program_name(), dir, strerror(errno), SHINONOME_PACKAGE);
    else if (!face_single && !face_double)
        fprintf(stderr, "%s: cannot read fonts %s and %s; their characters show as boxes (the fonts come with %s)\n",
                host_program_name(), path_single.c_str(), path_double.c_str(), SHINONOME_PACKAGE);
    else
        fprintf(stderr, "%s: cannot read font %s; its characters show as boxes (the fonts come with %s)\n",
                host_program_name(), (face_single ? path_double : path_single).c_str(),
                SHINONOME_PACKAGE);
}

// Opens unifont and the CP932 converter at the first code the 16 x 16 face
// lacks. Its warning is the run's only one when the other fonts were read.
void open_fallback_locked() {
    if (fallback_opened) return;
    fallback_opened = true;
    std::string path = font_base + FONT_FALLBACK_FILE;
    if (ft_lib) face_fallback = open_face(path, &bytes_fallback, 16, &ascent_fallback);
    if (face_fallback) cp932 = iconv_open("UTF-32LE", "CP932");
    if (face_fallback && cp932 == reinterpret_cast<iconv_t>(-1)) {
        FT_Done_Face(face_fallback);
        face_fallback = nullptr;
        if (!fonts_warned)
            fprintf(stderr, "%s: the host has no CP932 conversion; characters missing from the fonts show as boxes\n",
                    host_program_name());
        fonts_warned = true;
    }
    if (!face_fallback && !fonts_warned)
        fprintf(stderr, "%s: cannot read font %s; characters missing from the other fonts show as boxes "
                        "(the font comes with %s)\n",
                host_program_name(), path.c_str(), FALLBACK_PACKAGE);
    fonts_warned = true;
}

// The Unicode code point that CP932 gives the pair; 0 when it gives none.
uint32_t cp932_code_point(uint8_t lead, uint8_t trail) {
    char in[2] = {(char)lead, (char)trail};
    unsigned char out[8];
    char *ip = in, *op = (char *)out;
    size_t il = 2, ol = sizeof out;
    size_t r = iconv(cp932, &ip, &il, &op, &ol);
    iconv(cp932, nullptr, nullptr, nullptr, nullptr);
    if (r == (size_t)-1 || il != 0 || sizeof out - ol != 4) return 0;
    return (uint32_t)out[0] | (uint32_t)out[1] << 8 | (uint32_t)out[2] << 16 | (uint32_t)out[3] << 24;
}

// Renders one glyph into rows of bits (bit width-1 the leftmost pixel), placed
// on the cell by the face's baseline; a glyph that advances less than the
// cell (unifont's 8-wide ones in a 16-wide cell) is centred. false when the
// face lacks the code.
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
    int advance = (int)(slot->advance.x >> 6);
    int y0 = ascent - slot->bitmap_top, x0 = slot->bitmap_left;
    if (advance > 0 && advance < width) x0 += (width - advance) / 2;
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
    return st == GLYPH_FONT ? single_bits[code] : GLYPH_BOX_SINGLE;
}

const uint16_t *glyph_double(uint8_t lead, uint8_t trail) {
    int slot = sjis_slot(lead, trail);
    if (slot < 0) return GLYPH_BOX_DOUBLE;
    uint8_t st = double_state[slot].load(std::memory_order_acquire);
    if (st == GLYPH_UNKNOWN) {
        std::lock_guard<std::mutex> hold(font_lock);
        st = double_state[slot].load(std::memory_order_relaxed);
        if (st == GLYPH_UNKNOWN) {
            open_fonts_locked();
            uint32_t rows[GLYPH_H];
            uint16_t jis = sjis_to_jis(lead, trail);
            bool found = jis != 0 && render(face_double, ascent_double, jis, 16, rows);
            if (!found) {
                open_fallback_locked();
                uint32_t cp = face_fallback ? cp932_code_point(lead, trail) : 0;
                found = cp != 0 && render(face_fallback, ascent_fallback, cp, 16, rows);
            }
            st = found ? GLYPH_FONT : GLYPH_BOX;
            for (int r = 0; r < GLYPH_H; r++) double_bits[slot][r] = (uint16_t)rows[r];
            double_state[slot].store(st, std::memory_order_release);
        }
    }
    return st == GLYPH_FONT ? double_bits[slot] : GLYPH_BOX_DOUBLE;
}

void font_reset(void) {
    std::lock_guard<std::mutex> hold(font_lock);
    if (face_single) FT_Done_Face(face_single);
    if (face_double) FT_Done_Face(face_double);
    if (face_fallback) FT_Done_Face(face_fallback);
    face_single = face_double = face_fallback = nullptr;
    bytes_single.clear();
    bytes_double.clear();
    bytes_fallback.clear();
    if (cp932 != reinterpret_cast<iconv_t>(-1)) iconv_close(cp932);
    cp932 = reinterpret_cast<iconv_t>(-1);
    if (ft_lib) FT_Done_FreeType(ft_lib);
    ft_lib = nullptr;
    fonts_opened = fallback_opened = fonts_warned = false;
    for (auto &s : single_state) s.store(GLYPH_UNKNOWN, std::memory_order_relaxed);
    for (auto &s : double_state) s.store(GLYPH_UNKNOWN, std::memory_order_relaxed);
}
