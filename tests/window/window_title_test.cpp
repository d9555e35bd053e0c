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
#include "platform/dos/title.h"
#include "support/test_support.h"
#include "window/x_support.h"
#include "support/core_test.h"

namespace {

const char *const XDOTOOL = "/usr/bin/xdotool";
const std::vector<std::string> CLEARED = {"MORVENTA_VIDEO", "SDL_VIDEODRIVER", "MORVENTA_SCALE",
                                          "WAYLAND_DISPLAY"};

// After the name and a load's trouble, the title says how to get help and
// quit (the original Japanese under C.UTF-8).
const std::string HINT = " - ? \xe3\x82\xad\xe3\x83\xbc\xe3\x81\xa7\xe3\x83\x98\xe3\x83\xab\xe3\x83\x97\xe3\x80\x81"
                         "Q \xe3\x82\xad\xe3\x83\xbc\xe3\x81\xa7\xe7\xb5\x82\xe4\xba\x86";  // ? キーでヘルプ、Q キーで終了
const std::string SCRIPT = " - \xe3\x82\xb9\xe3\x82\xaf\xe3\x83\xaa\xe3\x83\x97\xe3\x83\x88: ";  // スクリプト:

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
    const std::string script = SCRIPT + dir + "/out.mml" + HINT;
    EXPECT_EQ(wait_title(display, win, "morventa - nosuch.zq - picture not found" + script, 10000),
              "morventa - nosuch.zq - picture not found" + script);
    x_tool(display, XDOTOOL, {"windowfocus", std::to_string(win)});

    // M with a file that is no picture, then M with the sample: the reason
    // changes, then goes.
    const struct { const char *name; std::string title; } loads[] = {
        {"bad.zq", "morventa - bad.zq - not a ZQ picture"},
        {"sample.zq", "morventa - sample.zq"},
    };
    for (auto &l : loads) {
        x_tool(display, XDOTOOL, {"key", "--delay", "40", "m"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the field turns text input on
        x_tool(display, XDOTOOL, {"type", "--delay", "40", l.name});
        x_tool(display, XDOTOOL, {"key", "--delay", "40", "Return"});
        EXPECT_EQ(wait_title(display, win, l.title + script, 10000), l.title + script);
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
        title_set(c.name.c_str());
        errno = c.error;
        testing::internal::CaptureStderr();
        title_displayer_result(c.status);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(frontend_title(), c.name + c.reason + HINT);
        EXPECT_EQ(err.find("zq.exe cannot be started") != std::string::npos, c.says_on_stderr) << err;
        title_set(c.name.c_str());  // the next load forgets the reason
        EXPECT_EQ(frontend_title(), c.name + HINT);
    }
    title_set(nullptr);
    EXPECT_EQ(frontend_title(), HINT.substr(3));
}

}  // namespace
