// SPDX-License-Identifier: GPL-3.0-or-later
// --fit: the size a picture is fitted to, the whole factor taken for a
// picture of one-coloured blocks and the area average for any other, in
// memory (picture/fit.h) and through zqconv: pixel art comes out crisp and
// exact, the same from a PNG as from a GIF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "picture/fit.h"
#include "support/test_support.h"
#include "zq/zqconv_support.h"

namespace {

const uint8_t BLACK[3] = {0, 0, 0};

// An opaque RGBA picture whose pixel (x, y) is colour(x, y).
template <typename F> std::vector<uint8_t> picture(uint32_t w, uint32_t h, F colour) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            uint8_t *p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            const uint32_t c = colour(x, y);
            p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
            p[3] = 255;
        }
    return rgba;
}

struct fitted {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    int factor = -1;
};

// Fits rgba (w x h), its rows handed over in order, or (shuffled) in a
// random order, each row in two pieces.
fitted fit_of(const std::vector<uint8_t> &rgba, uint32_t w, uint32_t h, bool shuffled = false) {
    fit_state f;
    fit_begin(&f, w, h, w, h, BLACK);
    std::vector<uint32_t> order(h);
    for (uint32_t y = 0; y < h; y++) order[y] = y;
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (uint32_t y : order) {
        const uint8_t *row = rgba.data() + static_cast<size_t>(y) * w * 4;
        if (!shuffled) {
            fit_add(&f, row, w, 0, 1, y);
            continue;
        }
        // The odd columns, then the even ones, as an interlaced pass gives them.
        std::vector<uint8_t> odd, even;
        for (uint32_t x = 0; x < w; x++) (x & 1 ? odd : even).insert((x & 1 ? odd : even).end(), row + 4 * x, row + 4 * x + 4);
        fit_add(&f, odd.data(), w / 2, 1, 2, y);
        fit_add(&f, even.data(), (w + 1) / 2, 0, 2, y);
    }
    fitted out;
    fit_end(&f, &out.rgba, &out.w, &out.h, &out.factor);
    return out;
}

}  // namespace

TEST(Fit, TheTargetIsTheLargestSizeOfThePicturesProportionsWithin640By400) {
    const struct {
        uint32_t w, h, tw, th;
    } cases[] = {{640, 480, 533, 400}, {1280, 800, 640, 400}, {7000, 4500, 622, 400}, {1920, 1080, 640, 360},
                 {641, 400, 640, 399}, {641, 1, 640, 1},      {1, 1000, 1, 400},      {100000, 10, 640, 1}};
    for (const auto &c : cases) {
        const fit_size t = fit_target(c.w, c.h);
        EXPECT_EQ(t.w, c.tw) << c.w << " x " << c.h;
        EXPECT_EQ(t.h, c.th) << c.w << " x " << c.h;
    }
}

TEST(Fit, BlocksOfOneColourGiveTheirWholeFactorAndAnyOtherPictureTheAreaAverage) {
    // 960 x 600 of 3 x 3 blocks in random colours: 320 x 200, each pixel its block's.
    std::mt19937 random(1);
    std::vector<uint32_t> blocks(320 * 200);
    for (uint32_t &b : blocks) b = random() & 0xFFFFFF;
    auto art = picture(960, 600, [&](uint32_t x, uint32_t y) { return blocks[(y / 3) * 320 + x / 3]; });
    for (bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled ? "rows in any order, columns split" : "rows in order");
        fitted f = fit_of(art, 960, 600, shuffled);
        ASSERT_EQ(f.factor, 3);
        ASSERT_EQ(f.w, 320u);
        ASSERT_EQ(f.h, 200u);
        for (size_t i = 0; i < blocks.size(); i++) {
            const uint32_t got = static_cast<uint32_t>(f.rgba[4 * i]) << 16 | f.rgba[4 * i + 1] << 8 | f.rgba[4 * i + 2];
            ASSERT_EQ(got, blocks[i]) << i;
        }
    }
    // 4 x 4 blocks: the smallest whole factor that fits, 2.
    auto four = picture(1280, 800, [&](uint32_t x, uint32_t y) { return blocks[(y / 4) * 320 + x / 4]; });
    EXPECT_EQ(fit_of(four, 1280, 800).factor, 2);
    // One pixel of another colour: no whole factor; the area average
    // (here 1.5 pixels to one).
    art[4 * (600 * 480 + 481)] ^= 0x80;
    fitted f = fit_of(art, 960, 600);
    EXPECT_EQ(f.factor, 0);
    EXPECT_EQ(f.w, 640u);
    EXPECT_EQ(f.h, 400u);
}

TEST(Fit, TheAreaAverageWeighsEachPixelByThePartItCovers) {
    // 1300 x 500, black up to column 650, white from 651 on: 640 x 246.
    // Output column 320 covers 650 (all black), 651 (all white) and 20/640
    // of 652: 660 of its 1300 parts are white, 255 x 660 / 1300 = 129.46.
    auto split = picture(1300, 500, [](uint32_t x, uint32_t) { return x <= 650 ? 0u : 0xFFFFFFu; });
    for (bool shuffled : {false, true}) {
        fitted f = fit_of(split, 1300, 500, shuffled);
        ASSERT_EQ(f.factor, 0);
        ASSERT_EQ(f.w, 640u);
        ASSERT_EQ(f.h, 246u);
        for (uint32_t y : {0u, 100u, 245u}) {
            const uint8_t *row = f.rgba.data() + static_cast<size_t>(y) * 640 * 4;
            EXPECT_EQ(row[4 * 319], 0);
            EXPECT_EQ(row[4 * 320], 129);
            EXPECT_EQ(row[4 * 321], 255);
            EXPECT_EQ(row[4 * 321 + 3], 255);
        }
    }
}

TEST(Fit, ZqconvFitsPixelArtCrispAndExactFromAnyFormatAndAPhotographByAreaAverage) {
    std::string dir = make_temp_dir("zqconv-fit");
    // 960 x 600 of 3 x 3 blocks in 5 colours.
    const uint8_t COLOURS[5][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 960; x++) {
            const uint8_t *c = COLOURS[((x / 3) * 7 + (y / 3) * 3 + (x / 3) * (y / 3)) % 5];
            rgb.insert(rgb.end(), c, c + 3);
        }
    ASSERT_TRUE(write_png_pixels(dir + "/art.png", 960, 600, PNG_FORMAT_RGB, rgb));
    run_result r = run_program(MV_ZQCONV_BIN, {"-q", "--fit", "art.png", "art.zq"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "art.png: 5 colours, converted exactly; scaled down by 3 from 960 x 600 to 320 x 200 (a whole "
                     "factor: its 3 x 3 blocks are each one colour)\n");
    auto pic = read_zq(dir + "/art.zq");
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->width, 320);
    ASSERT_EQ(pic->height, 200);
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 320; x += 5) {
            const uint8_t *want = COLOURS[(x * 7 + y * 3 + x * y) % 5];
            for (int c = 0; c < 3; c++) ASSERT_EQ(pic->palette[pic->pixels[y][x]][c], want[c] ? 15 : 0) << x << "," << y;
        }
    // The same picture as a GIF, a BMP and a lossless WebP: the same ZQ bytes.
    if (std::system("command -v convert >/dev/null 2>&1") == 0)
        for (const char *other : {"art.gif", "art.bmp", "art.webp"}) {
            SCOPED_TRACE(other);
            ASSERT_EQ(run_program("/bin/sh", {"-c", std::string("convert art.png -define webp:lossless=true ") + other}, "", dir).status, 0);
            run_result o = run_program(MV_ZQCONV_BIN, {"-q", "--fit", other, "other.zq"}, "", dir);
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_TRUE(read_file(dir + "/other.zq") == read_file(dir + "/art.zq"));
        }
    // 640 x 480 of smooth hues: 533 x 400 by the area average.
    rgb.clear();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 255 / 639), static_cast<uint8_t>(y * 255 / 479), 128});
    ASSERT_TRUE(write_png_pixels(dir + "/photo.png", 640, 480, PNG_FORMAT_RGB, rgb));
    r = run_program(MV_ZQCONV_BIN, {"-q", "--fit", "photo.png", "photo.zq"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("; scaled down from 640 x 480 to 533 x 400 (area average)\n"), std::string::npos) << r.out;
    pic = read_zq(dir + "/photo.zq");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 533);
    EXPECT_EQ(pic->height, 400);
}
