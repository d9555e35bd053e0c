// SPDX-License-Identifier: GPL-3.0-or-later
// Composition of the emulated screen, the glyphs, and the text dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/machine/compose.h"
#include "platform/machine/font.h"
#include "platform/machine/screen.h"
#include "support/test_support.h"
#include "support/core_test.h"

namespace {

gfx_block test_block;
screen scr;  // the tests' own screen, over test_block

// Each test composes its own graphics block and a blank text plane.
class Compose : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scr = screen_own(&test_block);
    }

    static void fill(uint8_t reg) {
        for (auto &row : test_block.pixels)
            for (auto &p : row) p = reg;
    }
    static void set_reg(int i, uint8_t r, uint8_t g, uint8_t b) {
        test_block.regs[i][0] = r;
        test_block.regs[i][1] = g;
        test_block.regs[i][2] = b;
    }
    static std::vector<uint8_t> rgb24() {
        std::vector<uint8_t> out((size_t)SCREEN_W * SCREEN_H * 3, 0xaa);
        compose_rgb24(scr, out.data());
        return out;
    }
    static uint32_t at(const std::vector<uint8_t> &img, int x, int y) {
        const uint8_t *p = &img[((size_t)y * SCREEN_W + x) * 3];
        return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
    }
};

constexpr uint32_t rgb_of_levels(int r, int g, int b) { return (uint32_t)(17 * r) << 16 | (17 * g) << 8 | 17 * b; }

TEST_F(Compose, EveryPixelShowsItsRegisterAtSeventeenTimesTheLevel) {
    // Random pixels and levels over the whole frame, both pixel formats, with a
    // pitch wider than the frame; levels above 15 show as 15, and bits above
    // the register number of a stray pixel value are ignored.
    std::mt19937 rng(7);
    for (int i = 0; i < REG_COUNT; i++) set_reg(i, rng() % 16, rng() % 16, rng() % 16);
    set_reg(9, 16, 200, 15);
    for (auto &row : test_block.pixels)
        for (auto &p : row) p = rng() % 16;
    test_block.pixels[5][7] = 0x19;    // register 9
    test_block.pixels[399][639] = 0xf3;  // register 3, last pixel of the frame
    const int pitch = SCREEN_W + 13;
    std::vector<uint32_t> x32((size_t)pitch * SCREEN_H, 0xdeadbeef);
    compose_xrgb32(scr, x32.data(), pitch);
    std::vector<uint8_t> img = rgb24();
    int bad = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            const uint8_t *lv = test_block.regs[test_block.pixels[y][x] & 15];
            auto shown = [](uint8_t v) { return v > 15 ? 15 : v; };
            uint32_t want = rgb_of_levels(shown(lv[0]), shown(lv[1]), shown(lv[2]));
            if (at(img, x, y) != want || x32[(size_t)y * pitch + x] != want) bad++;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(at(img, 7, 5), rgb_of_levels(15, 15, 15));
    for (int y = 0; y < SCREEN_H; y++)  // the padding past each row is not touched
        EXPECT_EQ(x32[(size_t)y * pitch + SCREEN_W], 0xdeadbeefu);
}

TEST_F(Compose, BothPixelFormatsGiveTheSameFrame) {
    // A busy frame: noise in the graphics, stray high bits in pixel values, and
    // text of every kind in every attribute on every row.
    std::mt19937 rng(11);
    for (int i = 0; i < REG_COUNT; i++) set_reg(i, rng() % 16, rng() % 16, rng() % 16);
    for (auto &row : test_block.pixels)
        for (auto &p : row) p = (uint8_t)rng();
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) {
            uint8_t attr = (uint8_t)(30 + rng() % 8);
            if (rng() % 4 == 0 && c + 1 < TEXT_COLS) {
                scr.text.cell[r][c] = {(uint8_t)(0x88 + rng() % 8), attr, CELL_LEAD};
                scr.text.cell[r][++c] = {(uint8_t)(0x9f + rng() % 90), attr, CELL_TRAIL};
            } else {
                scr.text.cell[r][c] = {(uint8_t)(0x21 + rng() % 94), attr, CELL_SINGLE};
            }
        }
    std::vector<uint8_t> frame = rgb24();
    std::vector<uint32_t> x32((size_t)SCREEN_W * SCREEN_H, 0);
    compose_xrgb32(scr, x32.data(), 0);
    int bad = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) bad += at(frame, x, y) != x32[(size_t)y * SCREEN_W + x];
    EXPECT_EQ(bad, 0);
}

TEST_F(Compose, AttributeColours) {
    const struct { int attr; uint32_t rgb; } cases[] = {
        {30, 0x000000}, {31, 0xff0000}, {32, 0x00ff00}, {33, 0xffff00}, {34, 0x0000ff},
        {35, 0xff00ff}, {36, 0x00ffff}, {37, 0xffffff}, {0, 0xffffff}, {38, 0xffffff},
    };
    for (auto &c : cases) EXPECT_EQ(attr_rgb(c.attr), c.rgb) << c.attr;
}

class Glyphs : public CoreTest {};

TEST_F(Glyphs, JisCodesFromShiftJis) {
    const struct { uint8_t lead, trail; uint16_t jis; } cases[] = {
        {0x81, 0x40, 0x2121}, {0x81, 0xa0, 0x2222}, {0x88, 0x9f, 0x3021}, {0x81, 0x7e, 0x215f},
        {0x81, 0x80, 0x2160}, {0x81, 0x9e, 0x217e}, {0x9f, 0xfc, 0x5e7e}, {0xe0, 0x40, 0x5f21},
        {0xea, 0xa4, 0x7426}, {0xef, 0xfc, 0x7e7e},
        // outside JIS X 0208
        {0x81, 0x7f, 0}, {0x81, 0x3f, 0}, {0x81, 0xfd, 0}, {0x80, 0x40, 0}, {0xa0, 0x40, 0},
        {0xf0, 0x40, 0}, {0xfc, 0xfc, 0},
    };
    for (auto &c : cases) EXPECT_EQ(sjis_to_jis(c.lead, c.trail), c.jis) << std::hex << (c.lead << 8 | c.trail);
}

TEST_F(Glyphs, PcLookOfTheFonts) {
    // JIS X 0201: the yen sign at 0x5C, the overline at 0x7E, katakana at 0xB1.
    const struct { uint8_t code; int row; uint8_t bits; } single[] = {
        {0x41, 1, 0x10}, {0x41, 9, 0x7c},  // A: apex, bar
        {0x5c, 0, 0x82}, {0x5c, 7, 0xfe},  // yen: arms, bar
        {0x7e, 0, 0xff}, {0x7e, 8, 0x00},  // overline: the top row only
        {0xb1, 2, 0xfe},                   // katakana a
    };
    for (auto &c : single) EXPECT_EQ(glyph_single(c.code)[c.row], c.bits) << std::hex << (int)c.code << " row " << c.row;
    const uint16_t *square = glyph_double(0x81, 0xa0);  // □
    EXPECT_EQ(square[0], 0x0000);
    EXPECT_EQ(square[1], 0x7ffe);
    for (int r = 2; r < 14; r++) EXPECT_EQ(square[r], 0x4002) << r;
    EXPECT_EQ(square[14], 0x7ffe);
    EXPECT_EQ(glyph_double(0x88, 0x9f)[14], 0x7fff);  // 亜: its base
    for (int r = 0; r < 16; r++) EXPECT_EQ(glyph_double(0x81, 0x40)[r], 0) << r;  // ideographic space
}

TEST_F(Glyphs, CodesTheFontsLackShowABox) {
    const uint8_t *box1 = glyph_single_box();
    const uint16_t *box2 = glyph_double_box();
    EXPECT_NE(box1[5], 0);
    EXPECT_NE(box2[5], 0);
    for (uint8_t code : {0x00, 0x7f, 0x80, 0xa0})
        for (int r = 0; r < 16; r++) EXPECT_EQ(glyph_single(code)[r], box1[r]) << std::hex << (int)code;
    // 0x8540 has no CP932 character; 0xF040 (user-defined) and 0x817F are no JIS X 0208 code.
    for (auto pair : {std::pair<uint8_t, uint8_t>{0x85, 0x40}, {0xf0, 0x40}, {0x81, 0x7f}})
        for (int r = 0; r < 16; r++) EXPECT_EQ(glyph_double(pair.first, pair.second)[r], box2[r]);
}

TEST_F(Compose, GlyphTakesItsAttributeColourOverTheGraphics) {
    set_reg(2, 1, 2, 3);
    fill(2);
    scr.text.cell[3][5] = {'A', 31, CELL_SINGLE};
    scr.text.cell[3][6] = {0x20, 34, CELL_SINGLE};  // blank in blue: draws nothing
    scr.text.cell[0][0] = {0x20, 30, CELL_SINGLE};
    std::vector<uint8_t> img = rgb24();
    const uint32_t ground = rgb_of_levels(1, 2, 3);
    const uint8_t *g = glyph_single('A');
    int set = 0, bad = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            bool in_cell = y >= 48 && y < 64 && x >= 40 && x < 48;
            bool on = in_cell && (g[y - 48] >> (7 - (x - 40)) & 1);
            set += on;
            if (at(img, x, y) != (on ? 0xff0000u : ground)) bad++;
        }
    EXPECT_GT(set, 10);
    EXPECT_EQ(bad, 0);
}

TEST_F(Compose, DoubleByteSquareSpansTwoColumnsInTheLeadsColour) {
    fill(0);  // black ground
    scr.text.cell[24][78] = {0x81, 33, CELL_LEAD};   // □ in the last two columns
    scr.text.cell[24][79] = {0xa0, 32, CELL_TRAIL};  // the trail's attribute does not count
    scr.text.cell[10][0] = {0x40, 37, CELL_TRAIL};   // a trail without its lead draws nothing
    std::vector<uint8_t> img = rgb24();
    const int x0 = 78 * 8, y0 = 24 * 16;
    for (int x = x0; x < x0 + 16; x++) {
        bool frame = x >= x0 + 1 && x <= x0 + 14;
        EXPECT_EQ(at(img, x, y0), 0u) << x;
        EXPECT_EQ(at(img, x, y0 + 1), frame ? 0xffff00u : 0u) << x;
        EXPECT_EQ(at(img, x, y0 + 8), x == x0 + 1 || x == x0 + 14 ? 0xffff00u : 0u) << x;
        EXPECT_EQ(at(img, x, y0 + 14), frame ? 0xffff00u : 0u) << x;
    }
    for (int y = 160; y < 176; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(at(img, x, y), 0u);
}

TEST_F(Compose, MissingCodesDrawBoxes) {
    fill(0);
    scr.text.cell[1][0] = {0xf0, 32, CELL_LEAD};  // a pair no font has: the 16-wide box
    scr.text.cell[1][1] = {0x40, 32, CELL_TRAIL};
    scr.text.cell[1][79] = {0x88, 36, CELL_LEAD};  // a lead with no trail: the 8-wide box
    std::vector<uint8_t> img = rgb24();
    const uint16_t *box2 = glyph_double_box();
    const uint8_t *box1 = glyph_single_box();
    for (int r = 0; r < 16; r++) {
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(at(img, x, 16 + r), box2[r] >> (15 - x) & 1 ? 0x00ff00u : 0u) << x << "," << r;
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(at(img, 632 + x, 16 + r), box1[r] >> (7 - x) & 1 ? 0x00ffffu : 0u) << x << "," << r;
    }
}

// Lays Shift-JIS bytes onto row r from column c as the console would:
// a lead byte and the byte after it as a pair.
void put_text(int r, int c, const std::string &s, uint8_t attr = 37) {
    for (size_t i = 0; i < s.size(); i++, c++) {
        uint8_t b = (uint8_t)s[i];
        bool lead = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc);
        if (lead && i + 1 < s.size()) {
            scr.text.cell[r][c] = {b, attr, CELL_LEAD};
            scr.text.cell[r][++c] = {(uint8_t)s[++i], attr, CELL_TRAIL};
        } else {
            scr.text.cell[r][c] = {b, attr, CELL_SINGLE};
        }
    }
}

TEST_F(Compose, TextDumpIsTwentyFiveUtf8Lines) {
    put_text(0, 0, "Palette 0");
    put_text(0, 20, "\xb1\xb2\xb3");            // ｱｲｳ
    put_text(2, 2, "\x8a\xbf\x8e\x9a \x81\xa0 ");  // 漢字 □ (trailing blank)
    put_text(4, 76, "ab\x88\x9f");            // 亜 in the last two columns
    scr.text.cell[6][3] = {0x40, 37, CELL_TRAIL};  // a trail without its lead: a blank
    scr.text.cell[6][5] = {'x', 37, CELL_SINGLE};
    scr.text.cell[8][79] = {0x88, 37, CELL_LEAD};  // a lead without its trail
    std::string want = "Palette 0           \xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3\n"
                       "\n"
                       "  \xe6\xbc\xa2\xe5\xad\x97 \xe2\x96\xa1\n"
                       "\n" +
                       std::string(76, ' ') + "ab\xe4\xba\x9c\n"
                       "\n"
                       "     x\n"
                       "\n" +
                       std::string(79, ' ') + "\xef\xbf\xbd\n";
    for (int r = 9; r < TEXT_ROWS; r++) want += "\n";
    EXPECT_EQ(text_dump_utf8(scr.text), want);
}

bool is_box(const uint8_t *g) { return std::equal(g, g + 16, glyph_single_box()); }
bool is_box(const uint16_t *g) { return std::equal(g, g + 16, glyph_double_box()); }

class Fonts : public CoreTest {};

TEST_F(Fonts, MissingFontsWarnOnceAndStillCompose) {
    // An empty folder, and a folder holding only the single-byte font.
    std::string empty = make_temp_dir("fonts-empty");
    std::string half = make_temp_dir("fonts-half");
    std::string real = std::string(FONT_DIR_DEFAULT) + "/" + FONT_SINGLE_FILE;
    ASSERT_EQ(symlink(real.c_str(), (half + "/" + FONT_SINGLE_FILE).c_str()), 0);
    const struct { std::string dir; bool single_missing; } cases[] = {{empty, true}, {half, false}};
    scr = screen_own(&test_block);
    scr.text.cell[0][0] = {'A', 37, CELL_SINGLE};
    scr.text.cell[0][2] = {0x81, 37, CELL_LEAD};
    scr.text.cell[0][3] = {0xa0, 37, CELL_TRAIL};
    std::vector<uint8_t> out((size_t)SCREEN_W * SCREEN_H * 3);
    for (auto &c : cases) {
        SCOPED_TRACE(c.dir);
        font_reset();
        setenv(FONT_DIR_ENV, c.dir.c_str(), 1);
        testing::internal::CaptureStderr();
        compose_rgb24(scr, out.data());
        compose_rgb24(scr, out.data());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.dir + "/" + FONT_DOUBLE_FILE), std::string::npos) << err;
        EXPECT_EQ(err.find(FONT_SINGLE_FILE) != std::string::npos, c.single_missing) << err;
        EXPECT_EQ(is_box(glyph_single('A')), c.single_missing);
        EXPECT_TRUE(is_box(glyph_double(0x81, 0xa0)));
        // The box in white at the 'A': its top left corner is pixel (1, 2).
        EXPECT_EQ(out[((size_t)2 * SCREEN_W + 1) * 3] == 0xff, c.single_missing);
        // The square's place shows the 16-wide box: its corner at (16 + 2, 2).
        EXPECT_EQ(out[((size_t)2 * SCREEN_W + 18) * 3], 0xff);
    }
    unsetenv(FONT_DIR_ENV);
    font_reset();
    EXPECT_EQ(glyph_single(0x7e)[0], 0xff);  // the real fonts are back
    EXPECT_FALSE(is_box(glyph_double(0x81, 0xa0)));
}

}  // namespace
