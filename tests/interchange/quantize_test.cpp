// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv --quantize: a photograph-like PNG made here reduced to N colours
// on the 4-bit grid and shown by zq.exe; dithering on (keeping each area's
// mean) and off, transparency over a background, pictures fitted by a whole
// factor, and a mapping onto a given palette.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zq/zq_png.h"
#include "zq/zqconv_support.h"

namespace {

// Runs the converter as a separate program on PNG files built in memory, then reads the written
// .zq files back to check size, palette levels and pixels, along with exit status and printed
// text. Every test makes a temporary folder and hands it to run_program, so the names on a command
// line are relative to that folder, and files left by one step can serve the next. Colours are
// mostly compared by looking a pixel's number up in the palette, because the order of the entries
// is the converter's choice unless a palette file fixes it.
run_result zqconv(const std::string &dir, const std::vector<std::string> &args) {
    return run_program(MV_ZQCONV_BIN, args, "", dir);
}

// Smooth hues with a little noise, as a photograph has: thousands of colours.
std::vector<uint8_t> photo_rgb(int w, int h) {
    std::vector<uint8_t> rgb;
    // The seed is fixed, so each call with the same size gives the same picture and a failure can
    // be repeated.
    uint32_t seed = 12345;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // A linear congruential step; the unsigned arithmetic wraps at 32 bits by definition.
            // The noise is taken from the upper bits, as the low ones repeat with short periods,
            // and ranges from -4 to 4.
            seed = seed * 1103515245u + 12345u;
            int noise = static_cast<int>((seed >> 16) % 9) - 4;
            double fx = x / static_cast<double>(w), fy = y / static_cast<double>(h);
            // The first two channels swing between 18 and 238 and the third runs from 40 to just
            // under 220. At x = 0, y = 0 the triple is 128, 238, 40 before noise.
            int c[3] = {static_cast<int>(128 + 110 * std::sin(fx * 5 + fy * 2)),
                        static_cast<int>(128 + 110 * std::cos(fy * 4 - fx)), static_cast<int>(40 + 180 * fx * fy)};
            // One noise value shifts all three channels, so it changes brightness more than hue.
            // The clamp keeps the cast to a byte from wrapping should the ranges above be widened.
            for (int &v : c) rgb.push_back(static_cast<uint8_t>(std::min(255, std::max(0, v + noise))));
        }
    return rgb;
}

// Counts palette numbers, not colours: two entries with equal levels count as two if pixels use
// both.
std::set<int> used_numbers(const zq_picture &pic) {
    std::set<int> used;
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++) used.insert(pic.pixels[y][x]);
    return used;
}

class Quantize : public ::testing::Test {};  // runs zqconv only: no in-process state

TEST_F(Quantize, APhotographBecomesAtMostNColoursOnTheGridAndZqExeShowsIt) {
    std::string dir = make_temp_dir("quantize-photo");
    ASSERT_TRUE(write_png_pixels(dir + "/photo.png", 640, 400, PNG_FORMAT_RGB, photo_rgb(640, 400)));
    // Without the option the photograph must be refused, and the message has to name the option
    // that would help.
    run_result refused = zqconv(dir, {"photo.png", "p.zq"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--quantize"), std::string::npos) << refused.err;

    // The smallest count tried, one that is no power of two, and the full palette of 16.
    for (int n : {2, 7, 16}) {
        SCOPED_TRACE(n);
        std::string out = "p" + std::to_string(n) + ".zq";
        run_result r = zqconv(dir, {"--quantize", "--colours=" + std::to_string(n), "photo.png", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("quality "), std::string::npos) << r.out;
        auto pic = read_zq(dir + "/" + out);
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic->width, 640);
        EXPECT_EQ(pic->height, 400);
        std::set<int> used = used_numbers(*pic);
        EXPECT_LE(used.size(), static_cast<size_t>(n));
        // The lower bound keeps a picture flattened to a single colour from passing.
        EXPECT_GE(used.size(), 2u);
        // All 16 entries are checked, including those beyond the n asked for.
        for (int i = 0; i < 16; i++)
            for (int c = 0; c < 3; c++) EXPECT_LE(pic->palette[i][c], 15);

        // zq.exe on a screen of its own, headless: every screen pixel shows
        // its palette entry's levels as 17 v.
        std::string shot = "shot" + std::to_string(n) + ".png";
        run_result z = run_program(MV_ZQ_BIN, {out}, "", dir, {"MORVENTA_SCREENSHOT=" + shot});
        ASSERT_EQ(z.status, 0) << z.err;
        rgb_image screen;
        ASSERT_TRUE(read_png_rgb(dir + "/" + shot, &screen));
        // Mismatches are summed per channel and asserted once, so a wrong screen gives one failure
        // instead of up to 768000. The factor 17 spreads 4-bit levels over a byte: 0 stays 0, 8
        // becomes 136, 15 becomes 255.
        int wrong = 0;
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++)
                for (int c = 0; c < 3; c++) wrong += screen.at(x, y)[c] != 17 * pic->palette[pic->pixels[y][x]][c];
        EXPECT_EQ(wrong, 0);
    }
}

// Changes of palette number along each row of a horizontal ramp: a few
// without dithering, many with it.
int changes_along_rows(const zq_picture &pic) {
    int changes = 0;
    // x starts at 1 so that a pixel is compared only with its left neighbour; the jump from one
    // row's end to the next row's start is not counted.
    for (int y = 0; y < pic.height; y++)
        for (int x = 1; x < pic.width; x++) changes += pic.pixels[y][x] != pic.pixels[y][x - 1];
    return changes;
}

TEST_F(Quantize, DitheringIsOnByDefaultAndOffWithNoDither) {
    std::string dir = make_temp_dir("quantize-dither");
    // Red and green rise together from 0 to 255 while blue stays at 60, so the colours lie on one
    // line and four of them cut an undithered row into at most four runs.
    std::vector<uint8_t> ramp;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 256; x++) ramp.insert(ramp.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x), 60});
    ASSERT_TRUE(write_png_pixels(dir + "/ramp.png", 256, 16, PNG_FORMAT_RGB, ramp));
    ASSERT_EQ(zqconv(dir, {"-q", "-c", "4", "ramp.png", "d.zq"}).status, 0);
    ASSERT_EQ(zqconv(dir, {"-q", "-c", "4", "--no-dither", "ramp.png", "n.zq"}).status, 0);
    auto dithered = read_zq(dir + "/d.zq"), plain = read_zq(dir + "/n.zq");
    ASSERT_TRUE(dithered && plain);
    EXPECT_LE(changes_along_rows(*plain), 16 * 3) << "at most 3 steps a row";
    // More than 160 changes over 16 rows, an average above 10 a row, which four plain bands could
    // not reach.
    EXPECT_GT(changes_along_rows(*dithered), 16 * 10);
}

// The mean difference, over the 8 x 8 blocks of a picture and their
// channels, between the block's mean as the screen shows it (17 v) and the
// source's mean there.
double block_mean_error(const zq_picture &pic, const std::vector<uint8_t> &rgb) {
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 8 <= pic.height; by += 8)
        for (int bx = 0; bx + 8 <= pic.width; bx += 8, blocks++)
            for (int c = 0; c < 3; c++) {
                int shown = 0, source = 0;
                for (int y = by; y < by + 8; y++)
                    for (int x = bx; x < bx + 8; x++) {
                        shown += 17 * pic.palette[pic.pixels[y][x]][c];
                        source += rgb[(static_cast<size_t>(y) * pic.width + x) * 3 + c];
                    }
                total += std::abs(shown - source) / 64.0;
            }
    return total / (3.0 * blocks);
}

TEST_F(Quantize, DitheringKeepsEachAreasMeanTheSameOnEveryRun) {
    // 640 x 400 of smooth hues: libimagequant sees a quarter of the pixels,
    // the mapping all of them. Each 8 x 8 block keeps its mean within a
    // level or so when dithered (7.3 of 255 on the average), and far closer
    // than a plain mapping does (12.1).
    std::string dir = make_temp_dir("quantize-means");
    const std::vector<uint8_t> rgb = photo_rgb(640, 400);
    ASSERT_TRUE(write_png_pixels(dir + "/photo.png", 640, 400, PNG_FORMAT_RGB, rgb));
    ASSERT_EQ(zqconv(dir, {"-q", "photo.png", "d.zq"}).status, 0);
    ASSERT_EQ(zqconv(dir, {"-q", "photo.png", "again.zq"}).status, 0);
    ASSERT_EQ(zqconv(dir, {"-q", "--no-dither", "photo.png", "n.zq"}).status, 0);
    EXPECT_TRUE(read_file(dir + "/d.zq") == read_file(dir + "/again.zq"));
    auto dithered = read_zq(dir + "/d.zq"), plain = read_zq(dir + "/n.zq");
    ASSERT_TRUE(dithered && plain);
    const double d = block_mean_error(*dithered, rgb), n = block_mean_error(*plain, rgb);
    EXPECT_LT(d, 8.0) << "dithered";
    EXPECT_LT(d, n * 0.7) << "dithered " << d << ", plain " << n;
}

TEST_F(Quantize, TransparencyIsLaidOverTheBackground) {
    std::string dir = make_temp_dir("quantize-alpha");
    // Left half clear, right half opaque blue, 8 x 2.
    std::vector<uint8_t> rgba;
    // The clear pixels carry blue under alpha 0. A converter that dropped the alpha would give 0,
    // 0, 15 on the left and fail against all three backgrounds.
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++) rgba.insert(rgba.end(), {0, 0, 255, static_cast<uint8_t>(x < 4 ? 0 : 255)});
    ASSERT_TRUE(write_png_pixels(dir + "/a.png", 8, 2, PNG_FORMAT_RGBA, rgba));
    EXPECT_NE(zqconv(dir, {"a.png", "x.zq"}).err.find("transparent"), std::string::npos);
    struct over {
        std::vector<std::string> args;
        uint8_t want[3];
    };
    // With no background given, black is expected. In ff8800 the middle byte is 136 = 8 x 17,
    // hence level 8. The cases also cover the value after an equals sign or as its own argument,
    // and with or without the hash.
    const over cases[] = {{{"-q"}, {0, 0, 0}}, {{"-q", "--background=ff8800"}, {15, 8, 0}},
                          {{"-q", "--background", "#FFFFFF"}, {15, 15, 15}}};
    for (const over &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"a.png", "a.zq"});
        run_result r = zqconv(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        auto pic = read_zq(dir + "/a.zq");
        ASSERT_TRUE(pic);
        for (int c3 = 0; c3 < 3; c3++) EXPECT_EQ(pic->palette[pic->pixels[1][0]][c3], c.want[c3]) << c.args.back();
        const uint8_t blue[3] = {0, 0, 15};
        for (int c3 = 0; c3 < 3; c3++) EXPECT_EQ(pic->palette[pic->pixels[1][7]][c3], blue[c3]);
    }
}

TEST_F(Quantize, ALargerPictureIsRefusedWithItsSizeOrFittedByAWholeFactor) {
    std::string dir = make_temp_dir("quantize-fit");
    // 1299 x 501, made of red and blue 3 x 3 blocks in turn: the whole
    // factor 3 fits (433 x 167), and each fitted pixel is one block's colour.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 501; y++)
        for (int x = 0; x < 1299; x++) {
            bool on = ((x / 3) + (y / 3)) % 2;
            rgb.insert(rgb.end(), {static_cast<uint8_t>(on ? 255 : 0), 0, static_cast<uint8_t>(on ? 0 : 255)});
        }
    ASSERT_TRUE(write_png_pixels(dir + "/big.png", 1299, 501, PNG_FORMAT_RGB, rgb));
    for (auto args : {std::vector<std::string>{"big.png", "b.zq"}, {"-q", "big.png", "b.zq"}}) {
        run_result r = zqconv(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("1299 x 501"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(dir + "/b.zq"));
    }
    EXPECT_NE(zqconv(dir, {"-q", "big.png", "b.zq"}).err.find("--fit"), std::string::npos);
    run_result r = zqconv(dir, {"-q", "--fit", "big.png", "b.zq"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("scaled down by 3"), std::string::npos) << r.out;
    auto pic = read_zq(dir + "/b.zq");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 433);
    EXPECT_EQ(pic->height, 167);
    for (int y = 0; y < 166; y += 5)
        for (int x = 0; x < 433; x += 7) {
            const uint8_t *l = pic->palette[pic->pixels[y][x]];
            bool on = (x + y) % 2;
            EXPECT_EQ(l[0], on ? 15 : 0) << x << "," << y;
            EXPECT_EQ(l[2], on ? 0 : 15) << x << "," << y;
        }
}

// An 8-bit RGBA PNG, Adam7-interlaced when asked (the simplified writer
// writes no interlaced files).
bool write_rgba_png(const std::string &path, int w, int h, const std::vector<uint8_t> &rgba, bool interlaced) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a failure by jumping back here, so this must
    // stand before the calls that write. The branch frees both structs and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_write_image takes the whole picture as row pointers and makes the seven Adam7 passes
    // itself, so the same rows serve both kinds of file.
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; y++) rows[y] = const_cast<png_bytep>(rgba.data()) + static_cast<size_t>(y) * w * 4;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result decides whether the file
    // was written.
    return std::fclose(f) == 0;
}

TEST_F(Quantize, AFittedPictureIsTheSameInterlacedOrNotAndAlphaIsLaidOverFirst) {
    std::string dir = make_temp_dir("quantize-fit-rows");
    // 1301 x 502, area-averaged to 640 x 247. Left half opaque blue; right
    // half red at alpha 0 or 255 in alternate columns, laid over a white
    // background, so that each fitted pixel there mixes red and white.
    const int w = 1301, h = 502;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (x < 651) rgba.insert(rgba.end(), {0, 0, 255, 255});
            else rgba.insert(rgba.end(), {255, 0, 0, static_cast<uint8_t>(x % 2 ? 255 : 0)});
        }
    ASSERT_TRUE(write_rgba_png(dir + "/plain.png", w, h, rgba, false));
    ASSERT_TRUE(write_rgba_png(dir + "/adam7.png", w, h, rgba, true));
    for (const char *in : {"plain.png", "adam7.png"}) {
        run_result r = zqconv(dir, {"-q", "--fit", "--no-dither", "--background=ffffff", in, std::string(in) + ".zq"});
        ASSERT_EQ(r.status, 0) << in << ": " << r.err;
        EXPECT_NE(r.out.find("from 1301 x 502 to 640 x 247"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(read_file(dir + "/plain.png.zq") == read_file(dir + "/adam7.png.zq")) << "the passes add up to the rows";
    auto pic = read_zq(dir + "/adam7.png.zq");
    ASSERT_TRUE(pic);
    const uint8_t *blue = pic->palette[pic->pixels[10][10]];
    EXPECT_TRUE(blue[0] == 0 && blue[1] == 0 && blue[2] == 15);
    // A fitted pixel covers about two columns, one red, the rest white:
    // pink, its green and blue levels between red's 0 and white's 15.
    for (int x : {330, 331, 639}) {
        const uint8_t *pink = pic->palette[pic->pixels[246][x]];
        EXPECT_EQ(pink[0], 15) << x;
        EXPECT_GT(pink[1], 2) << x;
        EXPECT_LT(pink[1], 13) << x;
    }
}

TEST_F(Quantize, APaletteFileIsMappedOntoAndAPictureThatFitsStaysExact) {
    std::string dir = make_temp_dir("quantize-map");
    ASSERT_TRUE(write_png_pixels(dir + "/photo.png", 64, 40, PNG_FORMAT_RGB, photo_rgb(64, 40)));
    write_file(dir + "/four.hex", "000000\nff0000\n00ff00\n0000ff\n");
    run_result r = zqconv(dir, {"--palette=four.hex", "photo.png", "m.zq"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto pic = read_zq(dir + "/m.zq");
    ASSERT_TRUE(pic);
    const uint8_t want[4][3] = {{0, 0, 0}, {15, 0, 0}, {0, 15, 0}, {0, 0, 15}};
    // The file's order is kept, and the 12 entries it does not name must be black.
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(pic->palette[i][c], i < 4 ? want[i][c] : 0);
    // Entries 4 to 15 have the same levels as entry 0, so only the number shows whether a pixel
    // strayed outside the given four.
    for (int n : used_numbers(*pic)) EXPECT_LT(n, 4);
    EXPECT_GE(used_numbers(*pic).size(), 3u);
    // No one.hex was written in this folder, so a palette file that cannot be opened must end in
    // status 1.
    EXPECT_TRUE(zqconv(dir, {"--palette=one.hex", "photo.png", "m.zq"}).status == 1);

    // An indexed PNG of 3 colours converts as it does without --quantize.
    std::vector<std::array<uint8_t, 3>> palette = {{0, 8, 9}, {255, 128, 119}, {17, 34, 238}};
    ASSERT_TRUE(write_png_indexed(dir + "/idx.png", 3, 2, palette, {2, 2, 1, 0, 1, 0}));
    ASSERT_EQ(zqconv(dir, {"idx.png", "plain.zq"}).status, 0);
    r = zqconv(dir, {"-q", "idx.png", "q.zq"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "") << "nothing was quantized";
    EXPECT_TRUE(read_file(dir + "/q.zq") == read_file(dir + "/plain.zq"));
}

}  // namespace
