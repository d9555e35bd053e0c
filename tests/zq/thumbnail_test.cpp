// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv --thumbnail as the desktop runs it: the thumbnailer entry's Exec
// line on a picture gives a PNG at the requested size in the picture's own
// colours; a file that is no picture, and bad sizes, leave nothing; an
// output the caller made is written in place, so tumbler shows it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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


// A thumbnailer that makes the output itself and reads it through the
// descriptor it keeps (tumbler does) gets the thumbnail there: an existing
// file is written in place, not replaced by another file at its name.
TEST(Thumbnail, AnOutputTheCallerMadeIsWrittenInPlace) {
    std::string dir = make_temp_dir("thumb-in-place");
    write_picture(dir + "/p.zq", *bands(64, 40));
    write_file(dir + "/made.png", "");
    int held = open((dir + "/made.png").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    struct stat before, after;
    ASSERT_EQ(fstat(held, &before), 0);
    run_result r = run_entry(dir, dir + "/p.zq", dir + "/made.png", 32);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string through_fd;
    char buf[4096];
    for (ssize_t n; (n = read(held, buf, sizeof buf)) > 0;) through_fd.append(buf, static_cast<size_t>(n));
    close(held);
    ASSERT_EQ(stat((dir + "/made.png").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(through_fd.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(through_fd, read_file(dir + "/made.png"));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"made.png", "p.zq"}));
}

// tumbler itself, on a private session bus, with the entry and the picture
// type in a private data folder: asked over D-Bus for a picture, it leaves
// a thumbnail in its cache.
TEST(Thumbnail, TumblerMakesAThumbnailThroughTheEntry) {
    for (const char *need : {"/usr/bin/dbus-run-session", "/usr/bin/gdbus", "/usr/bin/update-mime-database",
                             "/usr/share/dbus-1/services/org.xfce.Tumbler.Thumbnailer1.service"})
        if (access(need, F_OK) != 0) GTEST_SKIP() << need << " is not installed";
    std::string root = make_temp_dir("thumb-tumbler");
    for (const char *sub : {"/share", "/share/mime", "/share/mime/packages", "/share/thumbnailers", "/cache", "/home"})
        mkdir((root + sub).c_str(), 0755);
    write_file(root + "/share/mime/packages/morventa.xml", read_file(std::string(MV_SOURCE_DIR) + "/data/morventa.xml"));
    write_file(root + "/share/thumbnailers/morventa.thumbnailer", read_file(ENTRY));
    run_result db = run_program("/usr/bin/update-mime-database", {root + "/share/mime"}, "", root);
    ASSERT_EQ(db.status, 0) << db.err;
    write_picture(root + "/p.zq", *bands(64, 40));
    const std::string uri = "file://" + root + "/p.zq";
    const std::string script =
        "gdbus call --session --dest org.freedesktop.thumbnails.Thumbnailer1"
        " --object-path /org/freedesktop/thumbnails/Thumbnailer1"
        " --method org.freedesktop.thumbnails.Thumbnailer1.Queue \"['$0']\" \"['image/x-morventa-zq']\" normal default 0"
        " >/dev/null || exit 1\n"
        "md5=$(printf '%s' \"$0\" | md5sum | cut -d' ' -f1)\n"
        "for i in $(seq 150); do [ -s \"$XDG_CACHE_HOME/thumbnails/normal/$md5.png\" ] && exit 0; sleep 0.1; done\n"
        "exit 2\n";
    const char *path = getenv("PATH");
    const std::string zqconv = MV_ZQCONV_BIN, bin = zqconv.substr(0, zqconv.rfind('/'));  // TryExec finds it on PATH
    run_result r = run_program("/usr/bin/dbus-run-session", {"--", "/bin/sh", "-c", script, uri}, "", root,
                               {"HOME=" + root + "/home", "XDG_DATA_HOME=" + root + "/share",
                                "XDG_DATA_DIRS=" + root + "/share:/usr/share", "XDG_CACHE_HOME=" + root + "/cache",
                                "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    run_result md5 = run_program("/bin/sh", {"-c", "printf '%s' \"$0\" | md5sum | cut -d' ' -f1", uri}, "", root);
    rgb_image png;
    ASSERT_TRUE(read_png_rgb(root + "/cache/thumbnails/normal/" + md5.out.substr(0, 32) + ".png", &png));
    EXPECT_EQ(png.w, 64);  // a normal thumbnail is at most 128 pixels: never enlarged
    EXPECT_EQ(png.h, 40);
}

}  // namespace
