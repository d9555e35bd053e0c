// SPDX-License-Identifier: GPL-3.0-or-later
// RGB PNG files: written, read back with libpng; failures leave nothing behind.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/machine/png_out.h"
#include "support/test_support.h"
#include "support/core_test.h"

namespace {

// These tests write RGB pixels with write_png_rgb and decode the result through a separate libpng
// reader, so the writer is not checked against itself. Seeded noise supplies the pixels, and the
// reader returns header fields and pixels together for comparison. The failure tests pass bad
// paths, sizes and pointers, then cut a write short in a child process, and look at what is left
// on disk.
struct png_read {
    bool ok = false;
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    std::vector<uint8_t> rgb;
};

png_read read_png(const std::string &path) {
    png_read r;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below jumps back here, so this branch must release the structs
    // and the file itself.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        r.ok = false;
        return r;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_get_IHDR(png, info, &r.w, &r.h, &r.depth, &r.colour, &r.interlace, nullptr, nullptr);
    // Three bytes per pixel with no row padding: a 7x5 image takes 105 bytes and its row 2 starts
    // at byte 42.
    r.rgb.resize((size_t)r.w * r.h * 3);
    // Other formats may need a different row length than the buffer assumes, so their rows are not
    // read and ok stays false.
    if (r.depth == 8 && r.colour == PNG_COLOR_TYPE_RGB) {
        for (png_uint_32 y = 0; y < r.h; y++) png_read_row(png, &r.rgb[(size_t)y * r.w * 3], nullptr);
        // Reading on to the end chunk makes a file cut off after its last row fail too.
        png_read_end(png, nullptr);
        r.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return r;
}

// The same seed gives the same bytes on each run, and random bytes hardly compress, which keeps
// the file size predictable.
std::vector<uint8_t> noise(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v((size_t)w * h * 3);
    for (auto &b : v) b = (uint8_t)rng();
    return v;
}

class Png : public CoreTest {};

TEST_F(Png, WrittenRgbReadsBackExactly) {
    std::string dir = make_temp_dir("png");
    std::string path = dir + "/shot.png";
    write_file(path, std::string(100000, 'x'));  // an older, longer file is replaced whole
    // The sizes shrink the old file, grow it, then shrink it again; width 7 gives 21-byte rows,
    // which would expose padding to a multiple of four.
    for (auto size : {std::pair<int, int>{7, 5}, {640, 400}, {1, 1}}) {
        std::vector<uint8_t> img = noise(size.first, size.second, size.first);
        ASSERT_TRUE(write_png_rgb(path.c_str(), img.data(), size.first, size.second));
        png_read r = read_png(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.w, (png_uint_32)size.first);
        EXPECT_EQ(r.h, (png_uint_32)size.second);
        EXPECT_EQ(r.depth, 8);
        EXPECT_EQ(r.colour, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(r.interlace, PNG_INTERLACE_NONE);
        EXPECT_EQ(r.rgb, img);
    }
}

TEST_F(Png, FailuresReturnFalseAndLeaveNoFile) {
    std::string dir = make_temp_dir("png-fail");
    std::vector<uint8_t> img = noise(64, 64, 1);
    EXPECT_FALSE(write_png_rgb((dir + "/no/such/dir/a.png").c_str(), img.data(), 64, 64));
    EXPECT_FALSE(write_png_rgb(dir.c_str(), img.data(), 64, 64));  // a folder
    EXPECT_FALSE(write_png_rgb("", img.data(), 64, 64));
    EXPECT_FALSE(write_png_rgb(nullptr, img.data(), 64, 64));
    const struct { int w, h; } bad_sizes[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -1}};
    for (auto s : bad_sizes) {
        std::string p = dir + "/bad.png";
        EXPECT_FALSE(write_png_rgb(p.c_str(), img.data(), s.w, s.h)) << s.w << "x" << s.h;
        EXPECT_FALSE(file_exists(p));
    }
    EXPECT_FALSE(write_png_rgb((dir + "/null.png").c_str(), nullptr, 4, 4));

    // A device that refuses the bytes: false, and the device stays.
    EXPECT_FALSE(write_png_rgb("/dev/full", img.data(), 64, 64));
    // Removing the output after a failed write must not extend to a device node.
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(Png, WriteCutShortRemovesThePartialFile) {
    // A file size limit makes the write fail part way, in a child.
    std::string path = make_temp_dir("png-short") + "/cut.png";
    std::vector<uint8_t> img = noise(64, 64, 2);  // noise: about 12 KB even compressed
    child_spec spec;
    // Passing the limit raises SIGXFSZ, which kills by default; ignored, it lets the write return
    // an error instead.
    spec.ignore_sigxfsz = true;
    spec.body = [&] {
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        bool ok = write_png_rgb(path.c_str(), img.data(), 64, 64);
        // The exit code is inverted: 0 means the write failed as wanted. _exit skips the exit
        // handlers and buffers inherited from the test program.
        _exit(ok ? 1 : 0);
    };
    child_result r = run_child(spec);
    ASSERT_LT(r.status, 128);
    EXPECT_EQ(r.status, 0) << "write reported success";
    EXPECT_FALSE(file_exists(path));
}

}  // namespace
