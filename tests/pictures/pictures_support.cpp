// SPDX-License-Identifier: GPL-3.0-or-later
// The picture tests' environment: headless, keys only from the key queue,
// a folder of their own, a started screen, and zq.exe reachable on PATH so
// that in-process loads really run the displayer.
#include "pictures/pictures_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "support/test_support.h"
#include <unistd.h>

#include <cstdlib>

#include "palette/editor_state.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/machine/screen.h"

namespace {

std::string dir;

// SetUp runs once, before the first test. The screen is started last, after the headless setup,
// the change of folder and the new PATH.
class PicturesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        use_headless_without_stdin();
        dir = make_temp_dir("pictures");
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::string zq = MV_ZQ_BIN;
        // The folder part of the zq path goes in front of the old PATH, so a lookup by name finds
        // this build's displayer first.
        std::string path = zq.substr(0, zq.rfind('/'));
        if (const char *old = getenv("PATH")) path += std::string(":") + old;
        setenv("PATH", path.c_str(), 1);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
};
// Registration has to happen before the tests run, so it is done while statics are initialised.
// gtest owns the object and deletes it.
const auto *pictures_env = ::testing::AddGlobalTestEnvironment(new PicturesEnvironment);

}  // namespace

const std::string &work_dir() { return dir; }

run_result run_own_screen(const std::string &program, const std::vector<std::string> &args,
                          const std::string &input, const std::string &cwd,
                          const std::vector<std::string> &env) {
    const char *shm = getenv(GFX_SHM_ENV);
    // The value is copied because unsetenv may invalidate the pointer getenv gave. Afterwards shm
    // only tells whether there was a value to put back.
    std::string saved = shm ? shm : "";
    unsetenv(GFX_SHM_ENV);
    run_result r = run_program(program, args, input, cwd, env);
    if (shm) setenv(GFX_SHM_ENV, saved.c_str(), 1);
    return r;
}

void set_palette_bytes(const unsigned char block[48]) {
    for (int k = 0; k < PALETTE_SIZE; k++) {
        // Entry k takes bytes 3k to 3k + 2, so entry 15 takes bytes 45 to 47.
        editor.cur_palette[k].red = block[3 * k];
        editor.cur_palette[k].green = block[3 * k + 1];
        editor.cur_palette[k].blue = block[3 * k + 2];
    }
}

std::string palette_bytes() {
    std::string s;
    for (int k = 0; k < PALETTE_SIZE; k++) {
        // Levels are not limited here: a held 200 comes out as byte 200.
        s += static_cast<char>(editor.cur_palette[k].red);
        s += static_cast<char>(editor.cur_palette[k].green);
        s += static_cast<char>(editor.cur_palette[k].blue);
    }
    return s;
}
