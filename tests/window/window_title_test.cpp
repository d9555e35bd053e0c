// SPDX-License-Identifier: GPL-3.0-or-later
// The window's title where the user looks: a picture the displayer cannot
// find or refuses is named there with the reason until the next load, while
// the displayer's own line still goes to the terminal and the emulated
// screen is what a headless run shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontends/frontend.h"
#include "platform/frontends/title.h"
#include "support/test_support.h"
#include "window/x_support.h"
#include "support/core_test.h"

namespace {

const char *const XDOTOOL = "/usr/bin/xdotool";
const std::vector<std::string> CLEARED = {"MORVENTA_VIDEO", "SDL_VIDEODRIVER", "MORVENTA_SCALE",
                                          "WAYLAND_DISPLAY"};

// The window's title once it reads want (at most timeout_ms), else the last one read.
std::string wait_title(const std::string &display, unsigned long win, const std::string &want, int timeout_ms) {
    std::string t;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);;) {
        t = x_tool(display, XDOTOOL, {"getwindowname", std::to_string(win)});
        if (!t.empty() && t.back() == '\n') t.pop_back();
        if (t == want || std::chrono::steady_clock::now() > end) return t;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

class WindowTitle : public CoreTest {};

TEST_F(WindowTitle, FailedLoadsSayWhyUntilTheNextLoad) {
    std::string display, why;
    if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why;
    std::string dir = make_temp_dir("win-title");
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    write_file(dir + "/bad.zq", "not a picture at all, but long enough to hold a palette block");
    const std::vector<std::string> dumps = {"MORVENTA_TEXT_DUMP=text.txt", "MORVENTA_CONSOLE_LOG=console.log"};
    std::vector<std::string> env = dumps;
    env.push_back("DISPLAY=" + display);
    child_run run = start_background(MV_MORVENTA_BIN, {"-mnosuch", "-oout.mml"}, dir, env, CLEARED, dir + "/stdout",
                              dir + "/stderr");
    unsigned long win = wait_window(display, "morventa", 15000, run.pid);
    ASSERT_NE(win, 0u) << read_file(dir + "/stderr");
    EXPECT_EQ(wait_title(display, win, "morventa - nosuch.zq - picture not found", 10000),
              "morventa - nosuch.zq - picture not found");
    x_tool(display, XDOTOOL, {"windowfocus", std::to_string(win)});

    // M with a file that is no picture, then M with the sample: the reason
    // changes, then goes.
    const struct { const char *name, *title; } loads[] = {
        {"bad.zq", "morventa - bad.zq - not a ZQ picture"},
        {"sample.zq", "morventa - sample.zq"},
    };
    for (auto &l : loads) {
        x_tool(display, XDOTOOL, {"key", "--delay", "40", "m"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the field turns text input on
        x_tool(display, XDOTOOL, {"type", "--delay", "40", l.name});
        x_tool(display, XDOTOOL, {"key", "--delay", "40", "Return"});
        EXPECT_EQ(wait_title(display, win, l.title, 10000), l.title);
    }
    x_tool(display, XDOTOOL, {"key", "--delay", "40", "q", "Return"});
    EXPECT_EQ(end_child(run, 10000), 0);
    std::string err = read_file(dir + "/stderr");
    EXPECT_NE(err.find("zq.exe: nosuch.zq:"), std::string::npos) << err;
    EXPECT_NE(err.find("zq.exe: bad.zq:"), std::string::npos) << err;

    // The same keys headless: the same console bytes and text plane.
    std::string hdir = make_temp_dir("win-title-headless");
    write_file(hdir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    write_file(hdir + "/bad.zq", read_file(dir + "/bad.zq"));
    run_result h = run_program(MV_MORVENTA_BIN, {"-mnosuch", "-oout.mml"}, "mbad.zq\rmsample.zq\rq\r", hdir, dumps);
    EXPECT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(read_file(dir + "/console.log"), read_file(hdir + "/console.log"));
    EXPECT_EQ(read_file(dir + "/text.txt"), read_file(hdir + "/text.txt"));
}

// Each result of the displayer and the reason it puts in the title.
TEST_F(WindowTitle, ReasonOfEachDisplayerResult) {
    std::string dir = make_temp_dir("title-reasons");
    write_file(dir + "/there.zq", "x");
    const std::string there = dir + "/there.zq", missing = dir + "/missing.zq";
    const struct {
        std::string name;
        int status, error;
        const char *reason;  // "" for none
        bool says_on_stderr;
    } cases[] = {
        {there, 0, 0, "", false},
        {missing, 1, 0, " - picture not found", false},
        {there, 1, 0, " - not a ZQ picture", false},
        {there, 3, 0, " - displayer failed", false},
        {there, -1, ENOENT, " - displayer zq.exe not found", true},
        {there, -1, EACCES, " - displayer zq.exe cannot start", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.status));
        frontend_set_title(c.name.c_str());
        errno = c.error;
        testing::internal::CaptureStderr();
        frontend_title_displayer_result(c.status);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(frontend_title(), c.name + c.reason);
        EXPECT_EQ(err.find("zq.exe cannot be started") != std::string::npos, c.says_on_stderr) << err;
        frontend_set_title(c.name.c_str());  // the next load forgets the reason
        EXPECT_EQ(frontend_title(), c.name);
    }
    frontend_set_title(nullptr);
    EXPECT_STREQ(frontend_title(), "");
}

}  // namespace
