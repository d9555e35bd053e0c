// SPDX-License-Identifier: GPL-3.0-or-later
// The fallback font: double-byte codes that the Shinonome faces lack (NEC
// row 13, the IBM extensions) drawn from unifont by their CP932 code point,
// on the composed screen of a real run, and the warnings of missing fonts.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/compose.h"
#include "platform/machine/font.h"
#include "platform/machine/screen.h"
#include "support/test_support.h"
#include "support/core_test.h"

namespace {

const std::string UNIFONT = std::string(FONT_DIR_DEFAULT) + "/" + FONT_FALLBACK_FILE;

// Unifont's own bitmap of code point cp, read here with FreeType: 16 rows,
// left-aligned in a 16-bit word; *width gets the glyph's advance (8 or 16).
bool unifont_rows(uint32_t cp, uint16_t rows[16], int *width) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) return false;
    FT_Face face;
    bool ok = false;
    if (FT_New_Face(lib, UNIFONT.c_str(), 0, &face) == 0) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            const FT_Bitmap &bm = face->glyph->bitmap;
            *width = (int)(face->glyph->advance.x >> 6);
            std::fill(rows, rows + 16, 0);
            for (unsigned r = 0; r < bm.rows && r < 16; r++)
                for (unsigned c = 0; c < bm.width && c < 16; c++)
                    if (bm.buffer[r * bm.pitch + c / 8] >> (7 - c % 8) & 1) rows[r] |= (uint16_t)(0x8000 >> c);
            ok = bm.rows == 16;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
}

#define NEED_UNIFONT()                                                                   \
    do {                                                                                 \
        if (access(UNIFONT.c_str(), R_OK) != 0) GTEST_SKIP() << UNIFONT << " is missing"; \
    } while (0)

class FallbackFont : public CoreTest {};

TEST_F(FallbackFont, CodesTheShinonomeFacesLackComeFromUnifont) {
    NEED_UNIFONT();
    font_reset();
    const struct { uint8_t lead, trail; uint32_t cp; } drawn[] = {
        {0x87, 0x40, 0x2460},  // ① NEC row 13
        {0x87, 0x54, 0x2160},  // Ⅰ, 8 wide in unifont: centred in the 16-wide cell
        {0x87, 0x5f, 0x3349},  // ㍉
        {0xed, 0x40, 0x7e8a},  // 纊, NEC's selection of the IBM extensions
        {0xfa, 0x40, 0x2170},  // ⅰ, IBM extension
        {0xfc, 0x4b, 0x9ed1},  // 黑, the last IBM extension
    };
    for (auto &c : drawn) {
        SCOPED_TRACE(testing::Message() << std::hex << (c.lead << 8 | c.trail));
        uint16_t want[16];
        int width = 0;
        ASSERT_TRUE(unifont_rows(c.cp, want, &width));
        const uint16_t *got = glyph_double(c.lead, c.trail);
        int shift = (16 - width) / 2;
        for (int r = 0; r < 16; r++) EXPECT_EQ(got[r], (uint16_t)(want[r] >> shift)) << "row " << r;
        EXPECT_FALSE(std::equal(got, got + 16, glyph_double_box()));
    }
    // The Shinonome face still draws what it has: □ stays its own square.
    EXPECT_EQ(glyph_double(0x81, 0xa0)[1], 0x7ffe);
    // No code in CP932 (0x85 0x40, a bad trail) or none in any font (user-defined 0xF040): the box.
    for (auto pair : {std::pair<uint8_t, uint8_t>{0x85, 0x40}, {0x81, 0x7f}, {0xf0, 0x40}, {0xfc, 0xfc}}) {
        const uint16_t *g = glyph_double(pair.first, pair.second);
        EXPECT_TRUE(std::equal(g, g + 16, glyph_double_box())) << std::hex << (pair.first << 8 | pair.second);
    }
}

// Warnings: a folder that cannot be read is one line naming the package of
// the fonts; with the Shinonome fonts there and unifont missing, a code that
// needs unifont is one line naming its package, and nothing is said before.
TEST_F(FallbackFont, MissingFontsSayWhichPackageSuppliesThem) {
    std::string dir = make_temp_dir("fonts-shinonome-only");
    for (const char *f : {FONT_SINGLE_FILE, FONT_DOUBLE_FILE})
        ASSERT_EQ(symlink((std::string(FONT_DIR_DEFAULT) + "/" + f).c_str(), (dir + "/" + f).c_str()), 0);
    const struct {
        std::string dir;
        bool with_shinonome;
        const char *package;
    } cases[] = {{dir + "/no-such-folder", false, "xfonts-shinonome"}, {dir, true, "xfonts-unifont"}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.dir);
        font_reset();
        setenv(FONT_DIR_ENV, c.dir.c_str(), 1);
        testing::internal::CaptureStderr();
        glyph_single('A');
        glyph_double(0x81, 0xa0);
        std::string before = testing::internal::GetCapturedStderr();
        EXPECT_EQ(before.empty(), c.with_shinonome) << before;
        testing::internal::CaptureStderr();
        const uint16_t *g = glyph_double(0x87, 0x40);
        glyph_double(0xfa, 0x40);
        std::string err = before + testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::equal(g, g + 16, glyph_double_box()));
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.package), std::string::npos) << err;
        EXPECT_NE(err.find(c.dir), std::string::npos) << err;
    }
    unsetenv(FONT_DIR_ENV);
    font_reset();
}

bool read_rgb_png(const std::string &path, int *w, int *h, std::vector<uint8_t> *rgb) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    *w = (int)img.width;
    *h = (int)img.height;
    rgb->assign(PNG_IMAGE_SIZE(img), 0);
    bool ok = png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

// ① typed into the snapshot's comment (Shift-JIS 0x87 0x40 on standard
// input) shows unifont's ① in the screenshot, where the text dump puts it.
TEST_F(FallbackFont, CommentTypedWithCircledOneShowsIt) {
    NEED_UNIFONT();
    std::string dir = make_temp_dir("fallback-run");
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    run_result r = run_program(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, "X\x87\x40", dir,
                               {"MORVENTA_SCREENSHOT=shot.png", "MORVENTA_TEXT_DUMP=text.txt"});
    ASSERT_EQ(r.status, 3) << r.err;
    // The readout row: the prompt, a blank, then ① as the field's text.
    std::string dump = read_file(dir + "/text.txt");
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = dump.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(dump.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 25u);
    const std::string circled = "\xe2\x91\xa0";
    size_t at = lines[23].find(circled);
    ASSERT_NE(at, std::string::npos) << lines[23];
    EXPECT_EQ(at + circled.size(), lines[23].size());
    // Its column: every character before it in the row is a double-byte one but the blank.
    int col = 0;
    for (size_t i = 0; i < at;) {
        unsigned char b = (unsigned char)lines[23][i];
        int len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        col += len == 1 ? 1 : 2;
        i += len;
    }
    int w, h;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_rgb_png(dir + "/shot.png", &w, &h, &rgb));
    ASSERT_EQ(w, SCREEN_W);
    uint16_t want[16];
    int width;
    ASSERT_TRUE(unifont_rows(0x2460, want, &width));
    ASSERT_EQ(width, 16);
    auto px = [&](int x, int y) {
        const uint8_t *p = &rgb[((size_t)y * w + x) * 3];
        return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
    };
    // The glyph's pixels take the field's colour; no other pixel of the cell does.
    const int x0 = col * 8, y0 = 23 * 16;
    int first_r = 0;
    while (!want[first_r]) first_r++;
    int first_c = __builtin_clz((unsigned)want[first_r] << 16);
    uint32_t ink = px(x0 + first_c, y0 + first_r);
    int set = 0;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            bool on = want[r] >> (15 - c) & 1;
            set += on;
            EXPECT_EQ(px(x0 + c, y0 + r) == ink, on) << "pixel " << c << "," << r;
        }
    EXPECT_GT(set, 20);
}

}  // namespace
