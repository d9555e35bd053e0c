// SPDX-License-Identifier: GPL-3.0-or-later
// The window player on a private Xvfb: keys typed with xdotool, the window
// captured with xwd. A frame after N steps shows the palette of step N; the
// title names the transition, its frame and its count; --watch plays a
// transition as soon as morventa appends it to the script.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "fadeview_support.h"
#include "window/x_support.h"

namespace {

const char *const XDOTOOL = "/usr/bin/xdotool";
const std::vector<std::string> CLEARED = {"MORVENTA_VIDEO", "SDL_VIDEODRIVER", "MORVENTA_SCALE", "WAYLAND_DISPLAY"};

#define NEED_XVFB(display)                                     \
    do {                                                       \
        std::string why;                                       \
        if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why; \
    } while (0)

struct player_run {
    child_run child;
    unsigned long window = 0;
    std::string dir, display;
    player_run() = default;
    player_run(const player_run &) = delete;
    ~player_run() {
        end_child(child, 0);  // a test that stops early leaves no player behind
    }
    void start(const std::vector<std::string> &args, const std::string &scale = "MORVENTA_SCALE=1") {
        child = start_background(MV_FADEVIEW_BIN, args, dir, {"DISPLAY=" + display, scale}, CLEARED,
                            dir + "/stdout", dir + "/stderr");
        window = wait_window(display, "fadeview", 15000, child.pid);
        if (window) x_tool(display, XDOTOOL, {"windowfocus", std::to_string(window)});
    }
    void keys(const std::vector<std::string> &names) {
        std::vector<std::string> a = {"key", "--delay", "40"};
        a.insert(a.end(), names.begin(), names.end());
        x_tool(display, XDOTOOL, a);
    }
    std::string title() {
        std::string t = x_tool(display, XDOTOOL, {"getwindowname", std::to_string(window)});
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    }
    // Waits (bounded) for a title that holds part.
    bool title_holds(const std::string &part, int timeout_ms = 10000) {
        for (int waited = 0; waited < timeout_ms; waited += 50) {
            if (title().find(part) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // "WxH+X+Y" of the window on the screen.
    std::string geometry() {
        std::string g = x_tool(display, XDOTOOL, {"getwindowgeometry", "--shell", std::to_string(window)});
        auto value = [&](const char *key) {
            size_t at = g.find(std::string(key) + "=");
            return at == std::string::npos ? std::string("?") : g.substr(at + strlen(key) + 1, g.find('\n', at) - at - strlen(key) - 1);
        };
        return value("WIDTH") + "x" + value("HEIGHT") + "+" + value("X") + "+" + value("Y");
    }
    int end() {
        keys({"q"});
        return end_child(child, 10000);
    }
};

// Frame i: entry k at grey level (i + k) mod 16; no picture line, so the
// window shows the swatch strip, entry k at x 40 k.
std::string grey_field(int i) {
    std::string f;
    const char *d = "0123456789ABCDEF";
    for (int k = 0; k < 16; k++) f += std::string(3, d[(i + k) & 15]);
    return f;
}

bool shows_step(const rgb_image &img, int i) {
    if (img.w != 640 || img.h != 400) return false;
    for (int k = 0; k < 16; k++) {
        uint32_t v = 17u * ((i + k) & 15);
        if (img.at(40 * k + 20, 200) != (v << 16 | v << 8 | v)) return false;
    }
    return true;
}

// Captures until the window shows step i (bounded).
bool wait_step(player_run &r, int i) {
    rgb_image img;
    for (int tries = 0; tries < 40; tries++) {
        if (capture_window(r.display, r.window, img) && shows_step(img, i)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(FadeviewWindow, AFrameAfterNStepsShowsThePaletteOfStepN) {
    player_run r;
    NEED_XVFB(r.display);
    r.dir = make_temp_dir("fv-window");
    std::string script = "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\r\nc:greys;\r\n";
    for (int i = 0; i < 6; i++) script += "G:FullPalette(" + grey_field(i) + ");\r\np:r;\r\n";
    write_file(r.dir + "/s.mml", script);
    // Steps of ten minutes: the frame moves only by the keys.
    r.start({"s.mml", "--step-ms", "600000"});
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
    EXPECT_TRUE(wait_step(r, 0));
    EXPECT_TRUE(r.title_holds("fadeview - greys - frame 1/6 - transition 1/1")) << r.title();
    r.keys({"Right", "Right", "Right"});
    EXPECT_TRUE(wait_step(r, 3));
    EXPECT_TRUE(r.title_holds("frame 4/6")) << r.title();
    EXPECT_TRUE(r.title_holds("paused")) << r.title();
    r.keys({"Left"});
    EXPECT_TRUE(wait_step(r, 2));
    r.keys({"End", "Home"});  // Home restarts: the first frame, playing
    EXPECT_TRUE(wait_step(r, 0));
    r.keys({"Left"});  // looping: one before the first is the last
    EXPECT_TRUE(wait_step(r, 5));
    EXPECT_EQ(r.end(), 0);
    EXPECT_EQ(read_file(r.dir + "/stderr"), "");
}

TEST(FadeviewWindow, PlaysByItselfAndEndsAfterOneRunWithoutLooping) {
    player_run r;
    NEED_XVFB(r.display);
    r.dir = make_temp_dir("fv-once");
    std::string script;
    for (int i = 0; i < 5; i++) script += "G:FullPalette(" + grey_field(i) + ");\r\np:r;\r\n";
    write_file(r.dir + "/s.mml", script);
    r.start({"s.mml", "--step-ms", "100", "--no-loop"});
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
    EXPECT_EQ(end_child(r.child, 15000), 0);
}

TEST(FadeviewWindow, WatchPlaysWhatMorventaAppends) {
    player_run r;
    NEED_XVFB(r.display);
    r.dir = folder_with_sample("fv-watch");
    morventa_session(r.dir, "b04\rfirst\r");
    r.start({"sample.mml", "--watch", "--step-ms", "50"});
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
    EXPECT_TRUE(r.title_holds("first - frame")) << r.title();
    // The editor beside it appends a synchronised fade: it plays at once.
    morventa_session(r.dir, "w13\rsecond\r", {"-G"});
    EXPECT_TRUE(r.title_holds("second - frame", 10000)) << r.title();
    EXPECT_TRUE(r.title_holds("transition 2/2")) << r.title();
    EXPECT_EQ(r.end(), 0);
    EXPECT_EQ(read_file(r.dir + "/stderr"), "");
}

TEST(FadeviewWindow, WatchWithStandardErrorClosedKeepsItsWindow) {
    // A warning written to a closed descriptor 2 must not land in the X
    // connection, which would take its number.
    std::string display;
    NEED_XVFB(display);
    std::string dir = folder_with_sample("fv-watch-closed");
    morventa_session(dir, "b03\rfirst\r");
    child_spec spec;
    spec.program = MV_FADEVIEW_BIN;
    spec.args = {"sample.mml", "--watch", "--step-ms", "50"};
    spec.cwd = dir;
    spec.env = {"DISPLAY=" + display, "MORVENTA_SCALE=1"};
    spec.closed = {2};
    spec.timeout_seconds = 60;
    child_run run = start_child(spec);
    ASSERT_GT(run.pid, 0);
    unsigned long window = wait_window(display, "fadeview", 15000, run.pid);
    ASSERT_NE(window, 0u);
    char target[256] = {};
    ASSERT_GT(readlink(("/proc/" + std::to_string(run.pid) + "/fd/2").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/null");
    // A malformed line gives a warning; the next fade still plays.
    std::string script = read_file(dir + "/sample.mml") + "G:FullPalette(12);\r\n";
    write_file(dir + "/sample.mml", script);
    morventa_session(dir, "w13\rsecond\r");
    bool shown = false;
    for (int waited = 0; waited < 10000 && !shown; waited += 50) {
        shown = x_tool(display, XDOTOOL, {"getwindowname", std::to_string(window)}).find("second - frame") !=
                std::string::npos;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown);
    kill(run.pid, SIGTERM);
    EXPECT_EQ(finish_child(run).status, 0);
}

TEST(FadeviewWindow, WatchStandsBesideTheEditorAndScaleIsItsOwn) {
    // The private Xvfb is 1600 x 1000: the editor's window at scale 2 takes
    // 1280 x 800, which leaves 320 pixels at the right.
    struct size_case {
        std::vector<std::string> args;
        std::string env;
        const char *geometry;
    };
    const std::vector<size_case> cases = {
        {{"s.mml", "--watch"}, "MORVENTA_SCALE=", "320x200+1280+0"},
        {{"s.mml", "--watch"}, "MORVENTA_SCALE=1", "640x400+960+0"},  // the editor at 1 leaves 960
        {{"s.mml", "--watch", "--scale", "1"}, "MORVENTA_SCALE=2", "640x400+"},
        {{"s.mml", "--scale", "0.5"}, "MORVENTA_SCALE=3", "320x200+"},
        {{"s.mml"}, "MORVENTA_SCALE=", "1280x800+"},
    };
    for (const size_case &c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.env);
        player_run r;
        NEED_XVFB(r.display);
        r.dir = make_temp_dir("fv-size");
        write_file(r.dir + "/s.mml", "G:FullPalette(" + grey_field(0) + ");\r\np:r;\r\n");
        r.start(c.args, c.env);
        ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
        EXPECT_EQ(r.geometry().rfind(c.geometry, 0), 0u) << r.geometry();
        EXPECT_EQ(r.end(), 0);
    }
}

TEST(FadeviewWindow, WatchThroughALinkSeesTheRealFilesWrites) {
    player_run r;
    NEED_XVFB(r.display);
    r.dir = make_temp_dir("fv-watch-link");
    mkdir((r.dir + "/real").c_str(), 0755);
    mkdir((r.dir + "/view").c_str(), 0755);
    write_file(r.dir + "/real/sample.zq", read_file(MV_SAMPLE_ZQ));
    morventa_session(r.dir + "/real", "b03\rfirst\r");
    ASSERT_EQ(symlink("../real/sample.mml", (r.dir + "/view/s.mml").c_str()), 0);
    r.start({"view/s.mml", "--watch", "--step-ms", "50"});
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
    EXPECT_TRUE(r.title_holds("first - frame")) << r.title();
    morventa_session(r.dir + "/real", "w13\rsecond\r");
    EXPECT_TRUE(r.title_holds("second - frame", 10000)) << r.title();
    EXPECT_EQ(r.end(), 0);
}

TEST(FadeviewWindow, WatchWaitsForAScriptNotYetWritten) {
    player_run r;
    NEED_XVFB(r.display);
    r.dir = folder_with_sample("fv-watch-new");
    r.start({"new.mml", "--watch"});
    ASSERT_NE(r.window, 0u) << read_file(r.dir + "/stderr");
    EXPECT_TRUE(r.title_holds("no frames yet")) << r.title();
    run_result m = run_program(MV_MORVENTA_BIN, {"-msample.zq", "-onew.mml"}, "b03\rnew one\rq\r", r.dir);
    ASSERT_EQ(m.status, 0);
    EXPECT_TRUE(r.title_holds("new one - frame")) << r.title();
    EXPECT_EQ(r.end(), 0);
}


// With a real window manager (openbox) on a 1600 x 1000 and a 1280 x 800
// screen: the preview that fadeview --watch puts at the top right and the
// editor opened after it stand side by side, neither covering the other,
// and both wholly on the screen with room for their title bars.
TEST(FadeviewWindow, WatchAndTheEditorStandSideBySideUnderAWindowManager) {
    if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox is not installed";
    struct screen_case {
        const char *screen;
        int w, h;
    } screens[] = {{"1600x1000x24", 1600, 1000}, {"1280x800x24", 1280, 800}};
    for (const screen_case &sc : screens) {
        SCOPED_TRACE(sc.screen);
        xvfb_server x;
        std::string why;
        if (!xvfb_start(x, &why, sc.screen)) GTEST_SKIP() << why;
        std::string dir = folder_with_sample("fv-beside");
        morventa_session(dir, "b03\rdusk\r");
        child_run wm = start_background("/usr/bin/openbox", {}, dir, {"DISPLAY=" + x.display}, CLEARED, "", "");
        // The manager is up once it has framed a window: the player's own.
        player_run preview;
        preview.display = x.display;
        preview.dir = dir;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        preview.start({"sample.mml", "--watch"}, "MORVENTA_SCALE=");
        ASSERT_NE(preview.window, 0u) << read_file(dir + "/stderr");
        child_run editor = start_background(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, dir, {"DISPLAY=" + x.display},
                                            CLEARED, dir + "/editor.out", dir + "/editor.err");
        unsigned long ew = wait_window(x.display, "morventa - sample.zq", 15000, editor.pid);
        ASSERT_NE(ew, 0u) << read_file(dir + "/editor.err");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // placed once framed
        auto rect = [&](unsigned long w) {
            std::string g = x_tool(x.display, XDOTOOL, {"getwindowgeometry", "--shell", std::to_string(w)});
            std::map<std::string, int> v;
            std::istringstream lines(g);
            for (std::string line; std::getline(lines, line);)
                if (size_t eq = line.find('='); eq != std::string::npos) v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
            return std::array<int, 4>{v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]};
        };
        auto p = rect(preview.window), e = rect(ew);
        std::string both = "editor " + std::to_string(e[2]) + "x" + std::to_string(e[3]) + "+" + std::to_string(e[0]) + "+" +
                           std::to_string(e[1]) + ", preview " + std::to_string(p[2]) + "x" + std::to_string(p[3]) + "+" +
                           std::to_string(p[0]) + "+" + std::to_string(p[1]);
        EXPECT_LE(e[0] + e[2], p[0]) << both;  // the editor left of the preview
        for (const auto &r : {p, e}) {
            EXPECT_GE(r[0], 0) << both;
            EXPECT_GE(r[1], 10) << both;  // a title bar above
            EXPECT_LE(r[0] + r[2], sc.w) << both;
            EXPECT_LE(r[1] + r[3], sc.h) << both;
        }
        x_tool(x.display, XDOTOOL, {"windowfocus", std::to_string(ew)});
        x_tool(x.display, XDOTOOL, {"key", "--delay", "60", "q", "Return"});
        EXPECT_EQ(end_child(editor, 15000), 0) << read_file(dir + "/editor.err");
        preview.window = 0;
        end_child(preview.child, 0);
        end_child(wm, 0);
        xvfb_stop(x);
    }
}

}  // namespace
