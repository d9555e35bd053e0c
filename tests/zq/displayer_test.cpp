// SPDX-License-Identifier: GPL-3.0-or-later
// zq.exe: drawing into a shared screen as morventa's child, refusing what
// it cannot show, and showing a picture on its own (headless screenshot).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/machine/screen.h"
#include "support/test_support.h"
#include "zq/zq_png.h"

namespace {

// A screen segment as morventa makes one, owned by the test.
struct shared_screen {
    std::string name;
    gfx_block *g = nullptr;
    explicit shared_screen(size_t size = sizeof(gfx_block)) {
        static int count;
        name = "/mvtest-zq-" + std::to_string(getpid()) + "-" + std::to_string(count++);
        int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return;
        void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (m == MAP_FAILED || size < sizeof(gfx_block)) {
            if (m != MAP_FAILED) munmap(m, size);
            return;
        }
        g = static_cast<gfx_block *>(m);
        g->magic = GFX_MAGIC;
        g->version = GFX_VERSION;
        g->width = SCREEN_W;
        g->height = SCREEN_H;
        g->serial = 5;
        std::memset(g->pixels, 9, sizeof g->pixels);
        std::memset(g->regs, 3, sizeof g->regs);
    }
    ~shared_screen() {
        if (g) munmap(g, sizeof(gfx_block));
        shm_unlink(name.c_str());
    }
    std::string env() const { return std::string(GFX_SHM_ENV) + "=" + name; }
};

// A 5 x 3 picture whose pixel (x, y) is palette number (x + 4 y) % 16.
std::unique_ptr<zq_picture> small_picture() {
    auto pic = std::make_unique<zq_picture>();
    pic->width = 5;
    pic->height = 3;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) pic->pixels[y][x] = static_cast<uint8_t>((x + 4 * y) % 16);
    for (int i = 0; i < 16; i++) {
        pic->palette[i][0] = static_cast<uint8_t>(i);
        pic->palette[i][1] = static_cast<uint8_t>(15 - i);
        pic->palette[i][2] = static_cast<uint8_t>(i / 2);
    }
    return pic;
}

bool plane_untouched(const gfx_block *g) {
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            if (g->pixels[y][x] != 9) return false;
    return g->serial == 5 && g->regs[0][0] == 3;
}

int line_count(const std::string &s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(Displayer, DrawsIntoTheSharedScreenAndSetsTheRegisters) {
    std::string dir = make_temp_dir("zq-shm");
    auto pic = small_picture();
    pic->palette[2][0] = 99;  // held above 15
    write_file(dir + "/Pic.zq", zq_bytes(*pic));
    shared_screen s;
    ASSERT_NE(s.g, nullptr);
    // The name as morventa passes it, in another case: DOS names ignore case.
    run_result r = run_program(MV_ZQ_BIN, {"PIC.ZQ"}, "", dir, {s.env()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(s.g->serial, 6u);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(s.g->pixels[y][x], pic->pixels[y][x]);
    EXPECT_EQ(s.g->pixels[0][5], 0);
    EXPECT_EQ(s.g->pixels[399][639], 0);
    EXPECT_EQ(s.g->regs[7][1], 8);
    EXPECT_EQ(s.g->regs[2][0], 15);
    EXPECT_TRUE(file_exists(dir + "/Pic.zq"));
}

TEST(Displayer, RefusesWithOneLineAndDrawsNothing) {
    std::string dir = make_temp_dir("zq-bad");
    auto pic = small_picture();
    std::string good = zq_bytes(*pic);
    write_file(dir + "/cut.zq", good.substr(0, good.size() - 1));
    write_file(dir + "/other.zq", "GIF89a" + std::string(100, '\0'));
    std::string huge = good.substr(0, 51) + std::string("\x80\x02\x90\x01", 4);  // 640 x 400 claimed
    write_file(dir + "/huge.zq", huge + std::string(1000, '\x11'));
    const char *files[] = {"cut.zq", "other.zq", "huge.zq", "missing.zq"};
    for (const char *f : files) {
        shared_screen s;
        ASSERT_NE(s.g, nullptr);
        run_result r = run_program(MV_ZQ_BIN, {f}, "", dir, {s.env()});
        EXPECT_EQ(r.status, 1) << f;
        EXPECT_EQ(line_count(r.err), 1) << f << ": " << r.err;
        EXPECT_EQ(r.err.rfind("zq.exe: ", 0), 0u) << r.err;
        EXPECT_TRUE(plane_untouched(s.g)) << f;
    }
}

TEST(Displayer, RefusesAScreenThatIsNotMorventas) {
    std::string dir = make_temp_dir("zq-screen");
    write_file(dir + "/p.zq", zq_bytes(*small_picture()));
    {
        shared_screen s;
        ASSERT_NE(s.g, nullptr);
        s.g->version = GFX_VERSION + 1;
        run_result r = run_program(MV_ZQ_BIN, {"p.zq"}, "", dir, {s.env()});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(line_count(r.err), 1) << r.err;
        s.g->version = GFX_VERSION;
        EXPECT_TRUE(plane_untouched(s.g));
    }
    {
        shared_screen s(64);  // too small to hold a screen
        run_result r = run_program(MV_ZQ_BIN, {"p.zq"}, "", dir, {s.env()});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(line_count(r.err), 1) << r.err;
    }
    run_result r = run_program(MV_ZQ_BIN, {"p.zq"}, "", dir, {std::string(GFX_SHM_ENV) + "=/mvtest-none"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(line_count(r.err), 1) << r.err;
}

// A morventa whose screen could not be put in shared memory says so with
// an empty name: the displayer ends, it never takes itself for one started
// by hand (no screen of its own, no dumps of its own), and the palette is
// still read from the file.
TEST(Displayer, EndsWhenTheRunningScreenHasNoSharedMemory) {
    std::string dir = make_temp_dir("zq-noshm");
    write_file(dir + "/p.zq", zq_bytes(*small_picture()));
    run_result r = run_program(MV_ZQ_BIN, {"p.zq"}, "", dir,
                               {std::string(GFX_SHM_ENV) + "=", "MORVENTA_SCREENSHOT=zq.png"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(line_count(r.err), 1) << r.err;
    EXPECT_FALSE(file_exists(dir + "/zq.png"));

    // The segment is 256 068 bytes: a file-size limit of 200 KiB keeps morventa from making it.
    write_file(dir + "/in.txt", "x\rq\r");
    r = run_program("/bin/sh", {"-c", std::string("ulimit -f 200; exec ") + MV_MORVENTA_BIN + " -mp.zq -oout.mml < in.txt"},
                    "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zq.exe: the running screen has no shared memory"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir + "/out.mml").rfind("G:FullPalette(F", 0), 0u) << "entry 0's green 15 was read";
}

TEST(Displayer, ByHandHeadlessWritesTheScreenshot) {
    std::string dir = make_temp_dir("zq-hand");
    auto pic = small_picture();
    write_file(dir + "/p.zq", zq_bytes(*pic));
    run_result r = run_program(MV_ZQ_BIN, {"p.zq"}, "", dir, {"MORVENTA_SCREENSHOT=shot.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    rgb_image shot;
    ASSERT_TRUE(read_png_rgb(dir + "/shot.png", &shot));
    ASSERT_EQ(shot.w, 640);
    ASSERT_EQ(shot.h, 400);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) {
            const uint8_t *l = pic->palette[pic->pixels[y][x]];
            const uint8_t *p = shot.at(x, y);
            EXPECT_EQ(p[0], 17 * l[0]);
            EXPECT_EQ(p[1], 17 * l[1]);
            EXPECT_EQ(p[2], 17 * l[2]);
        }
    EXPECT_EQ(shot.at(100, 100)[1], 17 * 15) << "palette number 0 elsewhere (green 15)";

    r = run_program(MV_ZQ_BIN, {}, "", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
}

}  // namespace
