// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pointer: window positions to screen pixels through the scale
// and the black bars, clicks and wheel turns to the editor's keys, and a
// file dropped on the window to the keys of M or R.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/editor.h"
#include "platform/dos/conio.h"
#include "platform/frontends/frontend.h"
#include "platform/dos/title.h"
#include "platform/frontends/window/window_pointer.h"
#include "platform/machine/screen.h"
#include "support/core_test.h"
#include "support/test_support.h"

namespace {

// Drives the pointer code from positions to keys: a window position becomes a screen pixel, and a
// click or wheel turn at such a pixel becomes the string of keys that has the same effect. The
// first two tests pass everything in as arguments. The last one uses shared state, namely the key
// loop's announcement, the key queue and the graphics pixels, and so depends on the fixture's
// reset before each case.
class WindowPointer : public CoreTest {};

TEST_F(WindowPointer, PositionsMapThroughTheScaleAndTheBars) {
    // Positions come in window units and are first brought to output pixels, which differ on a
    // high-density display: 320 of 640 becomes 640 of 1280, then factor 2 gives 320. Bars are
    // taken off before dividing, so 1439 in a width of 1600 is (1439 - 160) / 2 = 639, the last
    // column, and 1440 is already outside.
    const struct {
        int win_w, win_h, out_w, out_h, x, y;
        bool on;
        int sx, sy;
    } cases[] = {
        {640, 400, 640, 400, 0, 0, true, 0, 0},              // factor 1
        {640, 400, 640, 400, 639, 399, true, 639, 399},
        {1280, 800, 1280, 800, 1279, 799, true, 639, 399},   // factor 2
        {1280, 800, 1280, 800, 3, 5, true, 1, 2},
        {1920, 1200, 1920, 1200, 962, 601, true, 320, 200},  // factor 3
        {1600, 1000, 1600, 1000, 159, 500, false, 0, 0},     // fullscreen: factor 2, bars of 160 and 100
        {1600, 1000, 1600, 1000, 160, 100, true, 0, 0},
        {1600, 1000, 1600, 1000, 1439, 899, true, 639, 399},
        {1600, 1000, 1600, 1000, 1440, 899, false, 0, 0},
        {1600, 1000, 1600, 1000, 800, 99, false, 0, 0},
        {700, 400, 700, 400, 29, 10, false, 0, 0},           // wider than the screen: bars left and right
        {700, 400, 700, 400, 30, 10, true, 0, 10},
        {640, 400, 1280, 800, 320, 200, true, 320, 200},     // a high-density display: twice the pixels
        {320, 200, 320, 200, 160, 100, true, 320, 200},      // smaller than the screen: shrunk
        {640, 400, 640, 400, -1, 0, false, 0, 0},
    };
    for (const auto &c : cases) {
        // No screen pixel is negative, so a call that reports a hit without setting the
        // coordinates fails the comparison below.
        int sx = -7, sy = -7;
        bool on = window_pointer_to_screen(c.x, c.y, c.win_w, c.win_h, c.out_w, c.out_h, &sx, &sy);
        std::string where = std::to_string(c.win_w) + "x" + std::to_string(c.win_h) + " at " +
                            std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(on, c.on) << where;
        // The coordinates count only for a hit; the zeros in the rows that miss are fillers and
        // are not compared.
        if (on && c.on) {
            EXPECT_EQ(sx, c.sx) << where;
            EXPECT_EQ(sy, c.sy) << where;
        }
    }
}

// The editor's map: its bar's layout and its keys.
TEST_F(WindowPointer, ClicksAndTheWheelAreSelectionAndLevelKeys) {
    app_set_pointer_map();
    const frontend_pointer_view bottom{true, 22, 2}, top{true, 0, 14}, prompt{false, 22, 2};
    const int HEADER = 22 * 16 + 7, READOUT = 23 * 16 + 8, THIRD = 24 * 16 + 8;
    const struct {
        const char *name;
        frontend_pointer_view v;
        bool wheel;
        int sx, sy, amount;  // the slot under the pointer for a click, the notches for the wheel
        std::string keys;
    } cases[] = {
        {"square_of_slot_5", bottom, false, 24 * 5 + 7, HEADER, 3, "666"},
        {"blank_after_the_square", bottom, false, 24 * 5 + 23, HEADER, 3, "666"},
        {"slot_0_backwards", bottom, false, 3, HEADER, 0, "44"},
        {"slot_15_round_the_end", bottom, false, 24 * 15 + 7, HEADER, 15, "444"},
        {"selected_slot", bottom, false, 24 * 2 + 7, HEADER, 2, ""},
        {"readout_digit", bottom, false, 24 * 7 + 17, READOUT, 7, "66666"},
        {"command_letters", bottom, false, 400, HEADER, 0, ""},
        {"third_row", bottom, false, 24 * 5 + 7, THIRD, 5, ""},
        {"eyedropper", bottom, false, 300, 100, 9, "6666666"},
        {"eyedropper_outside", bottom, false, 300, 100, -1, ""},
        {"bar_at_the_top", top, false, 24 * 1 + 7, 7, 1, "666"},
        {"picture_under_a_top_bar", top, false, 24 * 1 + 7, 3 * 16, 1, "666"},
        {"prompt_open", prompt, false, 24 * 5 + 7, HEADER, 5, ""},
        {"wheel_green_digit_up", bottom, true, 24 * 2 + 8, READOUT, 1, "8"},
        {"wheel_blue_digit_down", bottom, true, 24 * 3 + 16, READOUT, -2, "633"},
        {"wheel_red_digit_of_slot_15", bottom, true, 24 * 15, READOUT, 1, "4447"},
        {"wheel_square_all_three", bottom, true, 24 * 2 + 7, HEADER, 2, "789789"},
        {"wheel_square_down", bottom, true, 24 * 2 + 7, HEADER, -1, "123"},
        {"wheel_caps_at_15", bottom, true, 24 * 2 + 1, READOUT, 40, std::string(15, '7')},
        {"wheel_over_the_picture", bottom, true, 300, 100, 1, ""},
        {"wheel_over_the_letters", bottom, true, 400, HEADER, 1, ""},
        {"wheel_in_a_prompt", prompt, true, 24 * 2 + 1, READOUT, 1, ""},
    };
    for (const auto &c : cases) {
        std::string keys = c.wheel ? window_wheel_keys(c.v, c.sx, c.sy, c.amount)
                                   : window_click_keys(c.v, c.sx, c.sy, c.amount);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
    // Before the program has told what the bar holds: nothing.
    frontend_set_pointer_map(nullptr);
    EXPECT_EQ(window_click_keys(bottom, 24 * 5 + 7, HEADER, 5), "");
    EXPECT_EQ(window_wheel_keys(bottom, 24 * 2 + 8, READOUT, 1), "");
}

TEST_F(WindowPointer, TheKeyLoopIsToldOnlyUntilItsKeyAndSlotsFollowTheRegisters) {
    EXPECT_FALSE(frontend_pointer().active);
    conio_key_loop(23, 4);
    frontend_pointer_view v = frontend_pointer();
    EXPECT_TRUE(v.active);
    EXPECT_EQ(v.bar_row, 22);
    EXPECT_EQ(v.selected_slot, 4);
    push_keys("a");
    EXPECT_EQ(getch(), 'a');
    EXPECT_FALSE(frontend_pointer().active);  // the next wait is another's (a prompt's)

    // Drawing colour d shows register d with bits 1 and 2 swapped.
    const int REG_OF_SLOT[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
    for (int slot = 0; slot < 16; slot++) {
        pc98.gfx->pixels[10][slot] = static_cast<uint8_t>(REG_OF_SLOT[slot]);
        EXPECT_EQ(frontend_slot_at(slot, 10), slot);
    }
    EXPECT_EQ(frontend_slot_at(640, 10), -1);
    EXPECT_EQ(frontend_slot_at(0, -1), -1);
}


// A file dropped on the window: a picture of the current folder is M and
// its name, a 48-byte RGB file R and its name, both only while the key loop
// waits for a command key; anything else is refused, its reason in the
// title, and queues nothing.
TEST_F(WindowPointer, ADroppedFileIsTheKeysOfMOrROfThatName) {
    std::string dir = make_temp_dir("win-drop"), other = make_temp_dir("win-drop-other");
    char was[4096];
    ASSERT_NE(getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    write_file(dir + "/pic.zq", read_file(MV_SAMPLE_ZQ));
    write_file(dir + "/Pic2.ZQ", read_file(MV_SAMPLE_ZQ));
    write_file(dir + "/grace_hopper.zq", read_file(MV_SAMPLE_ZQ));
    write_file(dir + "/sky.rgb", std::string(48, '\x07'));
    write_file(dir + "/notes.txt", "not a palette");
    write_file(other + "/away.zq", read_file(MV_SAMPLE_ZQ));
    mkdir((dir + "/folder.zq").c_str(), 0755);
    title_set("pic.zq");
    struct drop {
        std::string path;
        const char *keys;    // queued, or nullptr: refused
        const char *reason;  // a part of the refusal
    } cases[] = {
        {dir + "/pic.zq", "Mpic.zq\r", nullptr},
        {dir + "/Pic2.ZQ", "MPic2.ZQ\r", nullptr},
        {dir + "/sky.rgb", "Rsky.rgb\r", nullptr},
        {dir + "/grace_hopper.zq", nullptr, "grace_ho.zq"},
        {dir + "/notes.txt", nullptr, "RGB"},
        {other + "/away.zq", nullptr, "away.zq"},
        {dir + "/folder.zq", nullptr, "folder.zq"},
        {dir + "/missing.zq", nullptr, "missing.zq"},
    };
    for (const drop &c : cases) {
        SCOPED_TRACE(c.path);
        conio_key_loop(23, 0);
        const char *why = frontend_drop_file(c.path.c_str(), frontend_pointer().active);
        std::string queued;
        while (frontend_keys_waiting()) queued += static_cast<char>(getch());
        if (c.keys) {
            EXPECT_EQ(why, nullptr) << why;
            EXPECT_EQ(queued, c.keys);
        } else {
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
            EXPECT_EQ(queued, "");
            EXPECT_EQ(std::string(frontend_title()).rfind(std::string("pic.zq - ") + why, 0), 0u) << frontend_title();
        }
        push_keys("x");  // the key loop's wait ends
        getch();
    }
    // In a prompt (no key loop waiting): nothing.
    EXPECT_FALSE(frontend_pointer().active);
    EXPECT_NE(frontend_drop_file((dir + "/pic.zq").c_str(), frontend_pointer().active), nullptr);
    EXPECT_FALSE(frontend_keys_waiting());
    ASSERT_EQ(chdir(was), 0);
}

}  // namespace
