// SPDX-License-Identifier: GPL-3.0-or-later
// The window module: loaded only when a window is chosen, only from the
// program's own folder; without it the window is a display that is not there.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/frontends/frontend.h"
#include "support/test_support.h"

namespace {

const std::string BUILD_DIR = std::string(MV_MORVENTA_BIN).substr(0, std::string(MV_MORVENTA_BIN).rfind('/'));
const std::string MODULE = BUILD_DIR + "/morventa-window.so";

// A copy of a program alone in a folder of its own: no module beside it.
std::string lone_copy(const char *program, const char *tag) {
    std::string dir = make_temp_dir(tag);
    std::string path = dir + "/" + std::string(program).substr(std::string(program).rfind('/') + 1);
    write_file(path, read_file(program));
    chmod(path.c_str(), 0755);
    return path;
}

TEST(WindowModule, HeadlessAndTheDisplayersRunNeverMapIt) {
    // The loader's own account of the objects it maps (LD_DEBUG=files).
    std::string work = make_temp_dir("module-headless");
    write_file(work + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    run_result r = run_program(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, "X\r", work,
                               {"MORVENTA_VIDEO=headless", "LD_DEBUG=files"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("zq.exe"), std::string::npos) << "the displayer ran under the loader's account";
    EXPECT_EQ(r.err.find("morventa-window"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("libSDL2"), std::string::npos) << r.err;
}

TEST(WindowModule, MissingModuleIsNoDisplayAndNoOtherFolderIsSearched) {
    // A module in the working folder and on LD_LIBRARY_PATH is not taken: the
    // run goes as with no display at all (MORVENTA_VIDEO=none).
    std::string prog = lone_copy(MV_MORVENTA_BIN, "module-lone");
    std::string work = make_temp_dir("module-work");
    write_file(work + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    write_file(work + "/morventa-window.so", read_file(MODULE));
    run_result none = run_program(prog, {"-msample.zq", "-onone.mml"}, "Q\r\r", work,
                                  {"MORVENTA_VIDEO=none", "MORVENTA_TEXT_DUMP=none.txt"});
    for (const char *video : {"MORVENTA_VIDEO=window", "MORVENTA_VIDEO="}) {
        run_result r = run_program(prog, {"-msample.zq", "-oout.mml"}, "Q\r\r", work,
                                   {video, "LD_LIBRARY_PATH=" + work + ":" + BUILD_DIR, "MORVENTA_TEXT_DUMP=out.txt"});
        EXPECT_EQ(r.status, none.status) << video << "\n" << r.err;
        EXPECT_EQ(r.out, none.out) << video;
        EXPECT_NE(r.err.find("morventa: the window module cannot be loaded: no morventa-window.so beside the program\n"),
                  std::string::npos)
            << video << "\n" << r.err;
        EXPECT_EQ(read_file(work + "/out.txt"), read_file(work + "/none.txt")) << video;
    }
}

TEST(WindowModule, ZqByHandWithoutItFailsAsWithoutADisplay) {
    std::string prog = lone_copy(MV_ZQ_BIN, "module-zq");
    run_result r = run_program(prog, {MV_SAMPLE_ZQ}, "", "/", {"MORVENTA_VIDEO=window"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("zq.exe: the window module cannot be loaded"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zq.exe: the graphics screen cannot be started"), std::string::npos) << r.err;
}

// The windows' modules take nothing from the program by name: every symbol
// they need that no versioned system library gives (SDL's carry no version)
// is SDL's; the program's calls come as the table handed to the entry.
TEST(WindowModule, ModulesImportOnlySdl) {
    for (const char *module : {"morventa-window.so", "fadeview-window.so"}) {
        run_result r = run_program("/usr/bin/nm", {"-D", "-C", "--undefined-only", BUILD_DIR + "/" + module}, "", "");
        ASSERT_EQ(r.status, 0) << module << ": " << r.err;
        if (r.out.find("__asan_init") != std::string::npos)
            GTEST_SKIP() << "a sanitizer build: its runtime stands for libc's calls, unversioned";
        std::string others;
        size_t pos = 0, sdl = 0;
        while (pos < r.out.size()) {
            size_t end = r.out.find('\n', pos);
            if (end == std::string::npos) end = r.out.size();
            std::string line = r.out.substr(pos, end - pos);
            pos = end + 1;
            size_t u = line.find(" U ");
            if (u == std::string::npos) continue;  // weak references
            std::string name = line.substr(u + 3);
            if (name.find('@') != std::string::npos) continue;  // libc, the C++ runtime, libm
            if (name.rfind("SDL_", 0) == 0) ++sdl;
            else others += name + "\n";
        }
        EXPECT_EQ(others, "") << module;
        EXPECT_GT(sdl, 0u) << module;
    }
}

// The entry takes only a table of its own version and at least its length.
TEST(WindowModule, EntryRefusesAHostTableOfAnotherVersion) {
    void *h = dlopen((BUILD_DIR + "/morventa-window.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto entry = reinterpret_cast<frontend_window_entry>(dlsym(h, FRONTEND_WINDOW_ENTRY));
    ASSERT_NE(entry, nullptr);
    frontend_host host{};
    EXPECT_EQ(entry(nullptr), nullptr);
    host = {FRONTEND_HOST_VERSION + 1, sizeof host};
    EXPECT_EQ(entry(&host), nullptr);
    host = {FRONTEND_HOST_VERSION, sizeof host - 1};
    EXPECT_EQ(entry(&host), nullptr);
    host = {FRONTEND_HOST_VERSION, sizeof host};
    const frontend *fe = entry(&host);
    ASSERT_NE(fe, nullptr);
    EXPECT_STREQ(fe->name, "window");
    // Left loaded, as the programs leave it: what its start-up allocated stays reachable.
}

}  // namespace
