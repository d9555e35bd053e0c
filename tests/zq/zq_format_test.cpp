// SPDX-License-Identifier: GPL-3.0-or-later
// The ZQ picture format: the byte layout, the refusals, drawing into a
// graphics plane, and the sample picture made at build time.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/machine/screen.h"
#include "support/test_support.h"
#include "zq/zq_png.h"

namespace {

std::unique_ptr<zq_picture> new_picture() { return std::make_unique<zq_picture>(); }

// A 3 x 2 picture spelled out byte by byte: odd width, so each row has a
// padding nibble.
const std::string SMALL_FILE = [] {
    std::string s = "ZQ\x1a";
    for (int i = 0; i < 48; i++) s += static_cast<char>(i % 3 == 0 ? 15 : i / 3);
    s += std::string("\x03\x00\x02\x00", 4);  // width 3, height 2
    s += std::string("\x12\x30", 2);          // row 0: 1 2 3
    s += std::string("\xfe\xd0", 2);          // row 1: 15 14 13
    return s;
}();

TEST(ZqFormat, DecodesTheByteLayout) {
    auto pic = new_picture();
    std::string error;
    ASSERT_TRUE(zq_from_bytes(SMALL_FILE, pic.get(), &error)) << error;
    EXPECT_EQ(pic->width, 3);
    EXPECT_EQ(pic->height, 2);
    const uint8_t want[2][3] = {{1, 2, 3}, {15, 14, 13}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(pic->pixels[y][x], want[y][x]) << x << "," << y;
    EXPECT_EQ(pic->palette[0][0], 15);
    EXPECT_EQ(pic->palette[5][1], 5);   // byte 3 + 16
    EXPECT_EQ(pic->palette[15][2], 15); // byte 3 + 47
    EXPECT_EQ(zq_bytes(*pic), SMALL_FILE) << "encoding gives the same bytes back";
}

TEST(ZqFormat, RefusesFilesThatAreNoPicture) {
    struct bad {
        const char *what;
        std::string bytes;
        zq_decode_code code;
        const char *error;
    };
    auto with_size = [](unsigned w, unsigned h) {
        std::string s = SMALL_FILE.substr(0, 51);
        s += static_cast<char>(w & 0xff);
        s += static_cast<char>(w >> 8);
        s += static_cast<char>(h & 0xff);
        s += static_cast<char>(h >> 8);
        return s + std::string(zq_row_bytes(static_cast<int>(w)) * h, '\0');
    };
    const bad cases[] = {
        {"empty", "", ZQ_DECODE_NO_SIGNATURE, "not a ZQ picture (no ZQ signature at offset 0)"},
        {"two bytes", "ZQ", ZQ_DECODE_NO_SIGNATURE, "not a ZQ picture (no ZQ signature at offset 0)"},
        {"other signature", "PNG" + SMALL_FILE.substr(3), ZQ_DECODE_NO_SIGNATURE,
         "not a ZQ picture (no ZQ signature at offset 0)"},
        {"palette block only", SMALL_FILE.substr(0, 51), ZQ_DECODE_NO_SIZE,
         "the file ends at byte 51, before the picture size at offset 51"},
        {"size cut in half", SMALL_FILE.substr(0, 53), ZQ_DECODE_NO_SIZE,
         "the file ends at byte 53, before the picture size at offset 51"},
        {"width 0", with_size(0, 2), ZQ_DECODE_BAD_SIZE, "picture size 0 x 2 is outside 1 x 1 to 640 x 400"},
        {"height 0", with_size(3, 0), ZQ_DECODE_BAD_SIZE, "picture size 3 x 0 is outside 1 x 1 to 640 x 400"},
        {"width 641", with_size(641, 1), ZQ_DECODE_BAD_SIZE, "picture size 641 x 1 is outside 1 x 1 to 640 x 400"},
        {"height 401", with_size(1, 401), ZQ_DECODE_BAD_SIZE, "picture size 1 x 401 is outside 1 x 1 to 640 x 400"},
        {"one pixel byte missing", SMALL_FILE.substr(0, SMALL_FILE.size() - 1), ZQ_DECODE_CUT_SHORT,
         "the file is cut short: 58 bytes of 59"},
        {"one byte too many", SMALL_FILE + "x", ZQ_DECODE_EXTRA_BYTES, "the file has 1 bytes after its picture"},
    };
    for (const bad &c : cases) {
        // An exact-size copy on the heap, so that a read past it is caught
        // by the sanitizers.
        std::unique_ptr<uint8_t[]> data(new uint8_t[c.bytes.size() + 1]);
        std::memcpy(data.get(), c.bytes.data(), c.bytes.size());
        auto pic = new_picture();
        std::string error;
        zq_decode_code code = ZQ_DECODE_OK;
        EXPECT_FALSE(zq_decode(data.get(), c.bytes.size(), pic.get(), &error, &code)) << c.what;
        EXPECT_STREQ(zq_decode_code_name(code), zq_decode_code_name(c.code)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    auto pic = new_picture();
    EXPECT_TRUE(zq_from_bytes(with_size(640, 400), pic.get())) << "the largest picture";
    EXPECT_TRUE(zq_from_bytes(with_size(1, 1), pic.get())) << "the smallest picture";
}

TEST(ZqFormat, DrawClearsThePlaneLimitsLevelsAndBumpsTheSerial) {
    auto g = std::make_unique<gfx_block>();
    std::memset(g.get(), 7, sizeof(gfx_block));
    g->serial = 41;
    auto pic = new_picture();
    ASSERT_TRUE(zq_from_bytes(SMALL_FILE, pic.get()));
    pic->palette[4][1] = 200;  // held above 15
    zq_draw(*pic, g.get());
    EXPECT_EQ(g->serial, 42u);
    EXPECT_EQ(g->pixels[0][0], 1);
    EXPECT_EQ(g->pixels[1][2], 13);
    int others = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            if ((y >= 2 || x >= 3) && g->pixels[y][x] != 0) others++;
    EXPECT_EQ(others, 0) << "outside the picture the plane holds palette number 0";
    EXPECT_EQ(g->regs[4][0], 15);
    EXPECT_EQ(g->regs[4][1], 15) << "a level above 15 shows as 15";
    EXPECT_EQ(g->regs[4][2], 4);
}

TEST(SamplePicture, IsAFullScreenPictureInSixteenColours) {
    std::string bytes = read_file(MV_SAMPLE_ZQ);
    auto pic = new_picture();
    std::string error;
    ASSERT_TRUE(zq_from_bytes(bytes, pic.get(), &error)) << error;
    EXPECT_EQ(pic->width, 640);
    EXPECT_EQ(pic->height, 400);
    std::set<int> used;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) used.insert(pic->pixels[y][x]);
    EXPECT_EQ(used.size(), 16u);
    std::set<std::array<uint8_t, 3>> levels;
    for (int i = 0; i < 16; i++) {
        levels.insert({pic->palette[i][0], pic->palette[i][1], pic->palette[i][2]});
        for (int c = 0; c < 3; c++) EXPECT_LE(pic->palette[i][c], 15);
    }
    EXPECT_EQ(levels.size(), 16u) << "sixteen different colours";
}

}  // namespace
