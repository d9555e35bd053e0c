// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs, headless: a PNG made into a picture with zqconv, shown by
// morventa through the displayer, with the bar over it and without it at
// the end; the save's three messages on the readout row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pictures/pictures_support.h"
#include "zq/zq_png.h"
#include "support/core_test.h"

namespace {

// 16 colours whose 8-bit values are 17 times a level, so that the screen
// shows them exactly; colour 0 black, as the end of a run leaves drawing
// colour 0.
std::vector<std::array<uint8_t, 3>> sixteen_colours() {
    std::vector<std::array<uint8_t, 3>> c;
    for (int i = 0; i < 16; i++)
        c.push_back({static_cast<uint8_t>(17 * i), static_cast<uint8_t>(17 * ((i * 5) % 16)),
                     static_cast<uint8_t>(17 * (15 - i / 2))});
    c[0] = {0, 0, 0};
    return c;
}

// An RGB PNG of w x h in the 16 colours, in stripes and blocks.
std::vector<uint8_t> make_png(const std::string &path, int w, int h) {
    auto colours = sixteen_colours();
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const auto &c = colours[(x / 16 + (y / 10) * 3) % 16];
            rgb.insert(rgb.end(), c.begin(), c.end());
        }
    EXPECT_TRUE(write_png_pixels(path, w, h, PNG_FORMAT_RGB, rgb));
    return rgb;
}

const std::string MSG_SAVED = "\x83\x70\x83\x8c\x83\x62\x83\x67\x82\xf0\x83\x5a\x81\x5b\x83\x75"
                              "\x82\xb5\x82\xdc\x82\xb5\x82\xbd(^-^)";
const std::string MSG_OPEN_FAILED = "zq\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa" "open"
                                    "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1(;_;)";
const std::string MSG_WRITE_FAILED = "zq\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf"
                                     "\x82\xdc\x82\xb9\x82\xf1(;_;)";
const std::string READOUT_ROW_CLEARED = "\x1b[24;1H\x1b[0K";

class EndToEnd : public CoreTest {};

TEST_F(EndToEnd, MorventaShowsAConvertedPictureWithTheBarAndWithoutItAtTheEnd) {
    std::string dir = make_temp_dir("e2e-show");
    std::vector<uint8_t> rgb = make_png(dir + "/in.png", 640, 400);
    run_result c = run_own_screen(MV_ZQCONV_BIN, {"in.png", "picture.zq"}, "", dir);
    ASSERT_EQ(c.status, 0) << c.err;

    // Quit, then Enter for the last wait (a digit would be echoed).
    run_result r = run_own_screen(MV_MORVENTA_BIN, {"-mpicture"}, "q\r", dir, {"MORVENTA_SCREENSHOT=end.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    rgb_image end;
    ASSERT_TRUE(read_png_rgb(dir + "/end.png", &end));
    ASSERT_EQ(end.w, 640);
    ASSERT_EQ(end.h, 400);
    EXPECT_TRUE(end.rgb == rgb) << "the screen after quitting is the picture";

    // With the keys ending inside the editor the bar is still there.
    r = run_own_screen(MV_MORVENTA_BIN, {"-mpicture"}, "", dir, {"MORVENTA_SCREENSHOT=bar.png"});
    EXPECT_EQ(r.status, 3);
    rgb_image bar;
    ASSERT_TRUE(read_png_rgb(dir + "/bar.png", &bar));
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.begin() + 352 * 640 * 3, bar.rgb.begin())) << "above the bar";
    for (int k = 0; k < 3; k++) EXPECT_EQ(bar.at(639, 399)[k], 0) << "the band in the darkest colour";
    auto colours = sixteen_colours();
    for (int j : {1, 6, 11}) {
        const uint8_t *p = bar.at(24 * j + 7, 360);  // inside the swatch, off the square's lines
        int e = slot_map[j];  // colours appear in order, so entry e is colour e
        EXPECT_EQ(p[0], colours[e][0]) << "swatch " << j;
        EXPECT_EQ(p[1], colours[e][1]) << "swatch " << j;
    }
}

TEST_F(EndToEnd, ASmallerPictureIsDrawnFromTheTopLeftCorner) {
    std::string dir = make_temp_dir("e2e-small");
    std::vector<uint8_t> rgb = make_png(dir + "/in.png", 200, 50);
    ASSERT_EQ(run_own_screen(MV_ZQCONV_BIN, {"in.png", "small.zq"}, "", dir).status, 0);
    run_result r = run_own_screen(MV_MORVENTA_BIN, {"-msmall.zq"}, "q\r", dir, {"MORVENTA_SCREENSHOT=end.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    rgb_image end;
    ASSERT_TRUE(read_png_rgb(dir + "/end.png", &end));
    int wrong = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) {
            const uint8_t *want = x < 200 && y < 50 ? &rgb[(y * 200 + x) * 3] : rgb.data();  // else palette number 0
            for (int k = 0; k < 3; k++) wrong += end.at(x, y)[k] != want[k];
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(EndToEnd, TheSaveTellsWhetherThePaletteReachedTheFile) {
    std::string dir = make_temp_dir("e2e-save");
    std::vector<uint8_t> rgb = make_png(dir + "/in.png", 64, 32);
    ASSERT_EQ(run_own_screen(MV_ZQCONV_BIN, {"in.png", "pic.zq"}, "", dir).status, 0);
    ASSERT_EQ(symlink("/dev/full", (dir + "/full.zq").c_str()), 0);

    struct save_case {
        const char *picture;
        const std::string *message;
    };
    const save_case cases[] = {
        {"-mpic.zq", &MSG_SAVED},
        {"-mmissing.zq", &MSG_OPEN_FAILED},
        {"-mfull.zq", &MSG_OPEN_FAILED},  // a device is no picture file (a full disk: the fault table)
    };
    for (const save_case &c : cases) {
        // Raise red of slot 0, save, answer the wait, quit, answer the last wait.
        run_result r = run_own_screen(MV_MORVENTA_BIN, {c.picture}, "7S\rq\r", dir, {"MORVENTA_CONSOLE_LOG=log.bin"});
        EXPECT_EQ(r.status, 0) << c.picture << ": " << r.err;
        std::string log = read_file(dir + "/log.bin");
        EXPECT_NE(log.find(READOUT_ROW_CLEARED + *c.message), std::string::npos) << c.picture;
        for (const std::string *other : {&MSG_SAVED, &MSG_OPEN_FAILED, &MSG_WRITE_FAILED}) {
            if (other != c.message) {
                EXPECT_EQ(log.find(*other), std::string::npos) << c.picture;
            }
        }
    }
    EXPECT_FALSE(file_exists(dir + "/missing.zq"));
    std::string saved = read_file(dir + "/pic.zq");
    ASSERT_GT(saved.size(), 51u);
    EXPECT_EQ(saved[3], 1) << "entry 0's red went from 0 to 1 and was saved";
}

}  // namespace
