// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv --thumbnail as the desktop runs it: the thumbnailer entry's Exec
// line on a picture gives a PNG at the requested size in the picture's own
// colours; a file that is no picture, and bad sizes, leave nothing.
#include <dirent.h>

#include <memory>
#include <sstream>

#include "support/test_support.h"
#include "zq/zq_png.h"
#include "zq/zqconv_support.h"

namespace {

const std::string ENTRY = std::string(MV_SOURCE_DIR) + "/data/morventa.thumbnailer";

// The entry's Exec line, its %i %o %s given, zqconv the built one.
run_result run_entry(const std::string &dir, const std::string &in, const std::string &out, int size) {
    std::string exec;
    std::istringstream lines(read_file(ENTRY));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    std::vector<std::string> args;
    std::istringstream words(exec);
    for (std::string w; words >> w;)
        args.push_back(w == "%i" ? in : w == "%o" ? out : w == "%s" ? std::to_string(size) : w);
    EXPECT_GE(args.size(), 2u) << exec;
    EXPECT_EQ(args.at(0), "zqconv");
    args.erase(args.begin());
    return run_program(MV_ZQCONV_BIN, args, "", dir);
}

// A picture whose pixel (x, y) is (x / 10 + y / 10) % 16, entry k coloured
// (k, 15 - k, k / 2), a level v as 17 v; one entry above 15 (shown as 15).
std::unique_ptr<zq_picture> bands(int w, int h) {
    auto p = std::make_unique<zq_picture>();
    p->width = w;
    p->height = h;
    for (int k = 0; k < 16; k++) p->palette[k][0] = k, p->palette[k][1] = 15 - k, p->palette[k][2] = k / 2;
    p->palette[3][2] = 200;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p->pixels[y][x] = static_cast<uint8_t>((x / 10 + y / 10) % 16);
    return p;
}

void write_picture(const std::string &path, const zq_picture &p) {
    std::vector<uint8_t> b = zq_encode(p);
    write_file(path, std::string(b.begin(), b.end()));
}

TEST(Thumbnail, TheEntryNamesTheCommandAndThePictureType) {
    std::string e = read_file(ENTRY);
    EXPECT_EQ(e.find("[Thumbnailer Entry]"), e.find('['));
    EXPECT_NE(e.find("\nTryExec=zqconv\n"), std::string::npos);
    EXPECT_NE(e.find("\nExec=zqconv --thumbnail %i %o %s\n"), std::string::npos);
    EXPECT_NE(e.find("\nMimeType=image/x-morventa-zq;\n"), std::string::npos);
    // The same type the MIME file declares.
    EXPECT_NE(read_file(std::string(MV_SOURCE_DIR) + "/data/morventa.xml").find("type=\"image/x-morventa-zq\""),
              std::string::npos);
}

TEST(Thumbnail, ThePictureAtTheSizeAskedInItsOwnColours) {
    struct size_case {
        int w, h, size, want_w, want_h;
    };
    const std::vector<size_case> cases = {
        {640, 400, 128, 128, 80}, {640, 400, 256, 256, 160}, {400, 640 / 2, 100, 100, 80},
        {120, 400, 256, 77, 256}, {640, 400, 1, 1, 1},        {200, 120, 256, 200, 120},  // never enlarged
        {640, 400, 4096, 640, 400},
    };
    for (const size_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.size));
        std::string dir = make_temp_dir("thumb");
        auto pic = bands(c.w, c.h);
        write_picture(dir + "/p.zq", *pic);
        run_result r = run_entry(dir, dir + "/p.zq", dir + "/p.png", c.size);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        rgb_image png;
        ASSERT_TRUE(read_png_rgb(dir + "/p.png", &png));
        EXPECT_EQ(png.w, c.want_w);
        EXPECT_EQ(png.h, c.want_h);
        // Each pixel the colour of the picture's pixel under its centre.
        int wrong = 0;
        for (int y = 0; y < png.h; y++)
            for (int x = 0; x < png.w; x++) {
                int k = pic->pixels[(2 * y + 1) * c.h / (2 * png.h)][(2 * x + 1) * c.w / (2 * png.w)];
                for (int ch = 0; ch < 3; ch++) {
                    int level = pic->palette[k][ch] > 15 ? 15 : pic->palette[k][ch];
                    wrong += png.at(x, y)[ch] != 17 * level;
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"p.png", "p.zq"}));
    }
}

TEST(Thumbnail, NothingIsWrittenForABadFileOrSize) {
    std::string dir = make_temp_dir("thumb-bad");
    std::vector<uint8_t> good = zq_encode(*bands(64, 40));
    struct bad {
        const char *name;
        std::string bytes;
        int size, status;
    };
    const std::vector<bad> cases = {
        {"empty", "", 128, 1},
        {"junk", "not a picture at all", 128, 1},
        {"cut short", std::string(good.begin(), good.begin() + static_cast<long>(good.size()) / 2), 128, 1},
        {"a PNG", "\x89PNG\r\n\x1a\n", 128, 1},
        {"size 0", std::string(good.begin(), good.end()), 0, 2},
        {"size past 4096", std::string(good.begin(), good.end()), 4097, 2},
    };
    for (const bad &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/in.zq", c.bytes);
        run_result r = run_entry(dir, dir + "/in.zq", dir + "/out.png", c.size);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find("zqconv: "), std::string::npos) << r.err;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"in.zq"});
    }
    // A missing input, a folder, and words where the size goes.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--thumbnail", "missing.zq", "out.png", "128"},
          std::vector<std::string>{"--thumbnail", ".", "out.png", "128"},
          std::vector<std::string>{"--thumbnail", "in.zq", "out.png", "big"},
          std::vector<std::string>{"--thumbnail", "in.zq", "out.png"},
          std::vector<std::string>{"--thumbnail", "--quantize", "in.zq", "out.png", "128"}}) {
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        EXPECT_NE(r.status, 0) << args[1];
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"in.zq"});
    }
}

}  // namespace
