// SPDX-License-Identifier: GPL-3.0-or-later
// The window fits the screen: on the test server (1600 x 1000, no window
// manager) MORVENTA_SCALE=3 opens a window of factor 2, and F11 covers the
// screen and gives the window back with no window manager to do it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "window/x_support.h"

namespace {

const char *const XDOTOOL = "/usr/bin/xdotool";

// "X,Y WxH" of the window from xdotool; polled until it reads want (at most timeout_ms).
std::string wait_geometry(const std::string &display, unsigned long win, const std::string &want, int timeout_ms) {
    std::string got;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);;) {
        std::string out = x_tool(display, XDOTOOL, {"getwindowgeometry", "--shell", std::to_string(win)});
        auto field = [&](const char *name) {
            size_t at = out.find(std::string(name) + "=");
            if (at == std::string::npos) return std::string("?");
            at += std::string(name).size() + 1;
            return out.substr(at, out.find('\n', at) - at);
        };
        got = field("X") + "," + field("Y") + " " + field("WIDTH") + "x" + field("HEIGHT");
        if (got == want || std::chrono::steady_clock::now() > end) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(WindowScreenFit, ScaleShrinksToFitAndF11WorksWithoutAWindowManager) {
    std::string display, why;
    if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why;
    std::string dir = make_temp_dir("win-fit");
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    child_run run = start_background(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, dir,
                              {"DISPLAY=" + display, "MORVENTA_SCALE=3", "MORVENTA_SCREENSHOT=shot.png"},
                              {"MORVENTA_VIDEO", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}, "", dir + "/stderr");
    unsigned long win = wait_window(display, "morventa", 15000, run.pid);
    ASSERT_NE(win, 0u) << read_file(dir + "/stderr");
    // At the left edge, centred from top to bottom: where fadeview --watch
    // leaves room beside its preview at the top right.
    EXPECT_EQ(wait_geometry(display, win, "0,100 1280x800", 10000), "0,100 1280x800");
    x_tool(display, XDOTOOL, {"windowfocus", std::to_string(win)});

    x_tool(display, XDOTOOL, {"key", "F11"});
    EXPECT_EQ(wait_geometry(display, win, "0,0 1600x1000", 10000), "0,0 1600x1000");
    // The screen at factor 2 in the middle, black bars around it.
    rgb_image full, shot;
    ASSERT_TRUE(capture_settled(display, win, full, 10000));
    ASSERT_EQ(full.w, 1600);

    x_tool(display, XDOTOOL, {"key", "alt+Return"});
    EXPECT_EQ(wait_geometry(display, win, "0,100 1280x800", 10000), "0,100 1280x800");
    kill(run.pid, SIGTERM);
    EXPECT_EQ(end_child(run, 10000), 128 + SIGTERM);
    ASSERT_TRUE(read_png(dir + "/shot.png", shot));
    long off = 0, bars = 0;
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1600; ++x) {
            bool inside = x >= 160 && x < 1440 && y >= 100 && y < 900;
            if (inside && full.at(x, y) != shot.at((x - 160) / 2, (y - 100) / 2)) ++off;
            if (!inside && full.at(x, y) != 0) ++bars;
        }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(bars, 0);
}

}  // namespace
