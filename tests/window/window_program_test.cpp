// SPDX-License-Identifier: GPL-3.0-or-later
// The real morventa in a window on a private Xvfb: keys typed with xdotool,
// the window captured with xwd and compared with the composed screen, the
// script written from the window's keys, the window closed as a window
// manager does, and the paths that must open no window at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "window/x_support.h"

namespace {

const char *const XDOTOOL = "/usr/bin/xdotool";

#define NEED_XVFB(display)                                        \
    do {                                                          \
        std::string why;                                          \
        if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why;    \
    } while (0)

// The variables that would choose another frontend or driver, or another scale.
const std::vector<std::string> CLEARED = {"MORVENTA_VIDEO", "SDL_VIDEODRIVER", "MORVENTA_SCALE",
                                          "WAYLAND_DISPLAY"};

struct running {
    child_run child;
    unsigned long window = 0;
    std::string dir;
    running() = default;
    running(const running &) = delete;
    ~running() {  // a test that stops early leaves no editor behind
        end_child(child, 0);  // reaps it, killing it when still running
    }
    int end(int timeout_ms) {  // the exit status; -1 (killed) after the timeout
        return end_child(child, timeout_ms);
    }
};

// morventa on the sample picture in a fresh folder, shown in a window.
void start_editor(running &r, const std::string &display, const char *tag, std::vector<std::string> env) {
    r.dir = make_temp_dir(tag);
    write_file(r.dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    env.push_back("DISPLAY=" + display);
    r.child = start_background(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, r.dir, env, CLEARED,
                          r.dir + "/stdout", r.dir + "/stderr");
    r.window = wait_window(display, "morventa", 15000, r.child.pid);
    if (r.window) x_tool(display, XDOTOOL, {"windowfocus", std::to_string(r.window)});
}

void keys(const std::string &display, const std::vector<std::string> &names) {
    std::vector<std::string> args = {"key", "--delay", "40"};
    args.insert(args.end(), names.begin(), names.end());
    x_tool(display, XDOTOOL, args);
}

TEST(WindowProgram, LevelKeysRecolourTheWindowWhichShowsTheComposedScreen) {
    std::string display;
    NEED_XVFB(display);
    running r;
    start_editor(r, display, "win-levels", {"MORVENTA_SCREENSHOT=shot.png"});
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");

    rgb_image before, after;
    ASSERT_TRUE(capture_settled(display, r.window, before, 10000));
    EXPECT_EQ(before.w, 1280);  // the default factor 2
    EXPECT_EQ(before.h, 800);
    keys(display, {"7", "7", "7", "6", "9", "9", "KP_8"});  // red up, next slot, blue and green up
    ASSERT_TRUE(capture_settled(display, r.window, after, 10000));
    EXPECT_NE(before.rgb, after.rgb);

    // A larger window keeps the whole factor, centred between black bars.
    x_tool(display, XDOTOOL, {"windowsize", std::to_string(r.window), "1400", "880"});
    rgb_image boxed;
    ASSERT_TRUE(capture_settled(display, r.window, boxed, 10000));
    ASSERT_EQ(boxed.w, 1400);
    ASSERT_EQ(boxed.h, 880);
    long off = 0, bars = 0;
    for (int y = 0; y < 880; ++y)
        for (int x = 0; x < 1400; ++x) {
            bool inside = x >= 60 && x < 1340 && y >= 40 && y < 840;
            if (inside && boxed.at(x, y) != after.at(x - 60, y - 40)) ++off;
            if (!inside && boxed.at(x, y) != 0) ++bars;
        }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(bars, 0);

    // The end-of-process screenshot is what the window shows, pixel for pixel.
    kill(r.child.pid, SIGTERM);
    EXPECT_EQ(r.end(10000), 128 + SIGTERM);
    rgb_image shot;
    ASSERT_TRUE(read_png(r.dir + "/shot.png", shot));
    EXPECT_EQ(count_scaled_mismatch(after, shot, 2), 0);
}

TEST(WindowProgram, KeysTypedIntoTheWindowWriteTheScriptAndClosingEndsTheRun) {
    std::string display;
    NEED_XVFB(display);
    running r;
    const std::vector<std::string> dumps = {"MORVENTA_TEXT_DUMP=text.txt", "MORVENTA_CONSOLE_LOG=console.log"};
    std::vector<std::string> env = dumps;
    env.push_back("MORVENTA_LATENCY_LOG=latency.txt");
    x_client *x = x_connect(display);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x_map_keysym(x, 0x1003042));  // the Unicode keysym of U+3042
    start_editor(r, display, "win-script", env);
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
    // A level key, the snapshot, a comment typed as text (a kana among it), Enter.
    // The comment is typed once the prompt shows: a key typed ahead of the
    // field comes as a plain key press, and a kana has none.
    keys(display, {"8"});
    rgb_image idle, prompted;
    ASSERT_TRUE(capture_settled(display, r.window, idle, 10000));
    keys(display, {"x"});
    ASSERT_TRUE(capture_changed(display, r.window, idle, prompted, 10000));
    x_tool(display, XDOTOOL, {"type", "--delay", "40", "hi\xe3\x81\x82"});
    keys(display, {"Return", "1"});
    rgb_image settled;
    ASSERT_TRUE(capture_settled(display, r.window, settled, 10000));

    EXPECT_TRUE(x_request_close(x, r.window));
    x_disconnect(x);
    EXPECT_EQ(r.end(10000), 0) << read_file(r.dir + "/stderr");

    // The same keys as bytes, headless: the same script, console and screen.
    std::string dir = make_temp_dir("win-script-headless");
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    run_result h = run_program(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, "8xhi\x82\xa0\r1", dir, dumps);
    EXPECT_EQ(h.status, 3) << h.err;
    std::string script = read_file(r.dir + "/out.mml");
    EXPECT_NE(script.find("c:hi\x82\xa0;\r\n"), std::string::npos) << script;
    EXPECT_EQ(script, read_file(dir + "/out.mml"));
    EXPECT_EQ(read_file(r.dir + "/console.log"), read_file(dir + "/console.log"));
    EXPECT_EQ(read_file(r.dir + "/text.txt"), read_file(dir + "/text.txt"));
    EXPECT_FALSE(read_file(r.dir + "/text.txt").empty());

    std::string latency = read_file(r.dir + "/latency.txt");
    EXPECT_EQ(latency.rfind("keys ", 0), 0u) << latency;
    EXPECT_NE(latency.find("\np95_ms "), std::string::npos) << latency;
}

// A terminating signal that lands while the window composes or SDL works
// (a lock held: the first frame loads its glyphs under one) must still end
// the run promptly. Each round sends SIGTERM a little later after the start,
// sweeping through the window's creation and its first frames.
TEST(WindowProgram, TerminatingSignalInTheMiddleOfDrawingEndsTheRunPromptly) {
    std::string display;
    NEED_XVFB(display);
    std::string dir = make_temp_dir("win-sigterm");
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    for (int round = 0; round < 30; ++round) {
        child_run run = start_background(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, dir,
                                  {"DISPLAY=" + display, "MORVENTA_SCREENSHOT=shot.png"}, CLEARED, "", "");
        usleep(static_cast<useconds_t>(round * 10000));
        kill(run.pid, SIGTERM);
        EXPECT_EQ(end_child(run, 10000), 128 + SIGTERM) << "round " << round << " did not end";
    }
}

TEST(WindowProgram, EarlyEndsPrintTheirTextAndShowNoWindow) {
    std::string display;
    NEED_XVFB(display);
    x_client *x = x_connect(display);
    ASSERT_NE(x, nullptr);
    x_watch_maps(x);
    struct early {
        std::vector<std::string> args;
        const char *text;  // a line it prints in the terminal, UTF-8
    };
    const early cases[] = {
        {{}, "Vek\xe7\x94\xa8Palette\xe7\x94\x9f\xe6\x88\x90tool Ver2.03"},  // Vek用Palette生成tool
        {{"-c9", "-?"}, "MORVENTA.exe -m<*.ZQ"},
        {{"-\xef\xbd\xb6"}, "\xe9\x9a\xa0\xe3\x81\x97"},                   // -ｶ: 隠し...
    };
    std::string dir = make_temp_dir("win-early");
    for (const early &c : cases) {
        run_result res = run_program(MV_MORVENTA_BIN, c.args, "", dir,
                                     {"MORVENTA_VIDEO=", "DISPLAY=" + display});
        EXPECT_EQ(res.status, 0) << res.err;
        EXPECT_NE(res.out.find(c.text), std::string::npos) << res.out;
    }
    EXPECT_EQ(x_maps_seen(x), 0);

    // The watch does see the window of a run that waits for a key, shown
    // once: no window flashes up before the one that stays.
    running r;
    start_editor(r, display, "win-early-editor", {});
    ASSERT_NE(r.window, 0u);
    rgb_image shown;
    ASSERT_TRUE(capture_settled(display, r.window, shown, 10000));
    EXPECT_EQ(x_maps_seen(x), 1);
    x_disconnect(x);
}

TEST(WindowProgram, NoDisplayFailsTheGraphicsStartThroughTheProgramsOwnPath) {
    std::string dir = make_temp_dir("win-nodisplay");
    // No X server, no Wayland socket; SDL must not fall back to an invisible window.
    run_result r = run_program(MV_MORVENTA_BIN, {"-?"}, "k", dir,
                               {"MORVENTA_VIDEO=", "SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=",
                                "XDG_RUNTIME_DIR=" + dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Graphics error: Graphics hardware not detected"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Press any key to halt:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("MORVENTA.exe"), std::string::npos) << r.out;  // no usage: the start failed first
    // One line on what to do: set DISPLAY, or run headless.
    EXPECT_EQ(r.err.rfind("morventa: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("DISPLAY"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MORVENTA_VIDEO=headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// The mouse at the default factor 2: a click on slot 5's square selects it
// (five steps from slot 0),
// three turns of the wheel over its red digit raise that level, and a click
// while the snapshot's prompt is open does nothing: the script is the one
// the same keys give headless.
TEST(WindowProgram, ClickAndWheelAreTheEditorsKeys) {
    std::string display;
    NEED_XVFB(display);
    running r;
    start_editor(r, display, "win-mouse", {});
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
    const std::string win = std::to_string(r.window);
    auto at = [&](int sx, int sy) {  // a screen pixel, in the window at factor 2
        x_tool(display, XDOTOOL, {"mousemove", "--window", win, std::to_string(2 * sx + 1), std::to_string(2 * sy + 1)});
    };
    rgb_image idle, prompted;
    ASSERT_TRUE(capture_settled(display, r.window, idle, 10000));
    at(24 * 5 + 7, 22 * 16 + 7);  // slot 5's square on the bar's first row
    x_tool(display, XDOTOOL, {"click", "1"});
    at(24 * 5 + 3, 23 * 16 + 8);  // slot 5's red digit on the readout
    x_tool(display, XDOTOOL, {"click", "--repeat", "3", "--delay", "40", "4"});
    keys(display, {"x"});
    ASSERT_TRUE(capture_changed(display, r.window, idle, prompted, 10000));
    at(24 * 0 + 7, 22 * 16 + 7);  // slot 0's square, while the prompt reads: nothing
    x_tool(display, XDOTOOL, {"click", "1"});
    at(24 * 5 + 3, 23 * 16 + 8);  // the wheel over the prompt's row: nothing
    x_tool(display, XDOTOOL, {"click", "--repeat", "2", "4"});
    keys(display, {"Return"});
    rgb_image settled;
    ASSERT_TRUE(capture_settled(display, r.window, settled, 10000));
    kill(r.child.pid, SIGTERM);
    EXPECT_EQ(r.end(10000), 128 + SIGTERM);

    std::string dir = make_temp_dir("win-mouse-headless");
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    run_result h = run_program(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, "66666777x\r", dir);
    EXPECT_EQ(h.status, 3) << h.err;
    std::string script = read_file(r.dir + "/out.mml");
    EXPECT_NE(script.find("G:FullPalette("), std::string::npos) << script;
    EXPECT_EQ(script, read_file(dir + "/out.mml")) << read_file(r.dir + "/stderr");
}

}  // namespace
