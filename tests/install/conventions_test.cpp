// SPDX-License-Identifier: GPL-3.0-or-later
// Linux conventions of the programs: --help and --version, each exactly as
// the sole argument, on standard output with status 0 and nothing opened;
// every other argument keeps the program's own rules. The manual pages
// render without a warning.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Neither a window nor a picture: with no display at all a graphics start
// would fail, and the folder stays empty.
const std::vector<std::string> NO_DISPLAY = {"MORVENTA_VIDEO=", "SDL_VIDEODRIVER=", "DISPLAY=",
                                             "WAYLAND_DISPLAY=", "MORVENTA_SCREENSHOT=shot.png",
                                             "MORVENTA_TEXT_DUMP=text.txt"};

std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(Conventions, HelpAndVersionPrintOnStandardOutputAndOpenNothing) {
    const struct { const char *program, *arg, *first_line; } cases[] = {
        {MV_MORVENTA_BIN, "--help", "Usage: morventa -mPICTURE.zq -oSCRIPT.mml [-cCHANNELS] [-G]"},
        {MV_MORVENTA_BIN, "--version", "morventa 2.03"},
        {MV_ZQ_BIN, "--help", "Usage: zq.exe PICTURE.zq"},
        {MV_ZQ_BIN, "--version", "zq.exe (morventa) 2.03"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arg);
        std::string dir = make_temp_dir("conventions");
        run_result r = run_program(c.program, {c.arg}, "", dir, NO_DISPLAY);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << r.out;
        EXPECT_EQ(r.out.find('\r'), std::string::npos);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(entries(dir).empty()) << entries(dir)[0];
    }
}

// Not the sole argument, or not exactly the word: the program's own option
// rules. A lone ignored argument starts the editor (headless, it ends with
// status 3 at the end of input); -help is the program's usage text.
TEST(Conventions, EveryOtherArgumentKeepsTheOptionRules) {
    const struct { std::vector<std::string> args; int status; const char *out; } cases[] = {
        {{"--help", "-mx"}, 3, ""},
        {{"-mx", "--version"}, 3, ""},
        {{"--helpx"}, 3, ""},
        {{"--HELP"}, 3, ""},
        {{"--version="}, 3, ""},
        {{"-help"}, 0, "MORVENTA.exe -m<*.ZQ"},
        {{"/?"}, 0, "MORVENTA.exe -m<*.ZQ"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::string dir = make_temp_dir("conventions-rules");
        run_result r = run_program(MV_MORVENTA_BIN, c.args, "", dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.find("Usage: morventa"), std::string::npos);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    std::string dir = make_temp_dir("conventions-zq");
    run_result r = run_program(MV_ZQ_BIN, {"--help", "x.zq"}, "", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: zq.exe"), std::string::npos) << r.err;
}

TEST(Conventions, ManualPagesRenderWithoutWarnings) {
    if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man (man-db) is not installed";
    std::string dir = std::string(MV_SOURCE_DIR) + "/docs/man";
    std::vector<std::string> pages;
    for (const std::string &n : entries(dir))
        if (n.size() > 2 && n.compare(n.size() - 2, 2, ".1") == 0) pages.push_back(n);
    EXPECT_GE(pages.size(), 2u);
    for (const std::string &p : pages) {
        SCOPED_TRACE(p);
        run_result r = run_program("/usr/bin/man", {"--warnings", "-E", "UTF-8", "-l", dir + "/" + p}, "",
                                   make_temp_dir("man"), {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("NAME"), std::string::npos);
    }
}

}  // namespace
