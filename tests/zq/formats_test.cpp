// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv on the picture formats other than PNG (JPEG, WebP, GIF's first
// frame, BMP, TIFF, TGA, QOI), decoded by its module: small fixtures made
// here (ImageMagick's convert from a PPM; QOI written here), exact where the
// format is lossless, quantized where not; a file of no known format named
// with the formats read; and a PNG conversion that never needs the module.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zq/byte_fields.h"
#include "zq/zqconv_support.h"

namespace {

// 8 x 4: four 2 x 4 bars, red, green, blue and white.
const uint8_t BARS[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr int W = 8, H = 4;

std::string bars_ppm(void) {
    std::string s = "P6\n8 4\n255\n";
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int c = 0; c < 3; c++) s.push_back(static_cast<char>(BARS[x / 2][c]));
    return s;
}

// QOI, every pixel as a QOI_OP_RGB (ImageMagick 6 writes no QOI).
std::string bars_qoi(void) {
    std::string s = "qoif";
    for (uint32_t v : {static_cast<uint32_t>(W), static_cast<uint32_t>(H)})
        for (int k = 3; k >= 0; k--) s.push_back(static_cast<char>(v >> (8 * k)));
    s += std::string("\x03\x00", 2);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            s.push_back('\xfe');
            for (int c = 0; c < 3; c++) s.push_back(static_cast<char>(BARS[x / 2][c]));
        }
    return s + std::string(7, '\0') + "\x01";
}

bool have_convert(void) { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// convert's output of the bars in dir as name (extra options before it).
bool make_with_convert(const std::string &dir, const std::string &name, const std::vector<std::string> &extra = {}) {
    std::vector<std::string> args = {"-c", "exec convert \"$@\" 2>/dev/null", "convert", "bars.ppm"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(name);
    return run_program("/bin/sh", args, "", dir).status == 0 && file_exists(dir + "/" + name);
}

TEST(ZqconvFormats, EachFormatConvertsAsAPngDoes) {
    std::string dir = make_temp_dir("zqconv-formats");
    write_file(dir + "/bars.ppm", bars_ppm());
    write_file(dir + "/bars.qoi", bars_qoi());
    const struct {
        const char *name;
        std::vector<std::string> options;  // for convert
        bool lossless;
    } formats[] = {
        {"bars.jpg", {"-quality", "95"}, false},
        {"bars.webp", {"-define", "webp:lossless=true"}, true},
        {"bars.gif", {}, true},
        {"bars.bmp", {}, true},
        {"bars.tif", {}, true},
        {"bars.tga", {}, true},
        {"bars.qoi", {}, true},
    };
    int converted = 0;
    for (const auto &f : formats) {
        SCOPED_TRACE(f.name);
        if (std::string(f.name) != "bars.qoi" && !(have_convert() && make_with_convert(dir, f.name, f.options))) {
            std::printf("skipped %s: convert cannot write it here\n", f.name);
            continue;
        }
        // Lossless: exact, as a 4-colour PNG; lossy: reduced to 4 colours.
        std::vector<std::string> args = {f.name, "out.zq"};
        if (!f.lossless) args.insert(args.begin(), {"--quantize", "--colours=4"});
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        if (!f.lossless) {
            EXPECT_NE(r.out.find("colours, quality"), std::string::npos) << r.out;
        }
        auto pic = read_zq(dir + "/out.zq");
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic->width, W);
        EXPECT_EQ(pic->height, H);
        for (int bar = 0; bar < 4; bar++)
            for (int c = 0; c < 3; c++) {
                const int level = pic->palette[pic->pixels[1][2 * bar]][c], want = BARS[bar][c] == 255 ? 15 : 0;
                if (f.lossless) EXPECT_EQ(level, want) << "bar " << bar;
                else EXPECT_LE(std::abs(level - want), 1) << "bar " << bar;
            }
        unlink((dir + "/out.zq").c_str());
        converted++;
    }
    EXPECT_GE(converted, 1);
}

TEST(ZqconvFormats, AGifGivesItsFirstFrameAndAPictureOfNoKnownFormatIsNamedSo) {
    std::string dir = make_temp_dir("zqconv-formats-bad");
    write_file(dir + "/bars.ppm", bars_ppm());
    if (have_convert() &&
        run_program("/bin/sh", {"-c", "convert -size 4x2 xc:red -size 4x2 xc:blue -loop 0 two.gif 2>/dev/null"}, "", dir)
                .status == 0) {
        run_result r = run_program(MV_ZQCONV_BIN, {"two.gif", "two.zq"}, "", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        auto pic = read_zq(dir + "/two.zq");
        ASSERT_TRUE(pic);
        const uint8_t *l = pic->palette[pic->pixels[0][0]];
        EXPECT_TRUE(l[0] == 15 && l[1] == 0 && l[2] == 0) << "the first frame, red";
    }
    // No known format: the formats read are named; a broken JPEG says so.
    write_file(dir + "/notes.txt", "some notes\n");
    write_file(dir + "/broken.jpg", std::string("\xff\xd8\xff\xe0", 4) + "not really");
    write_file(dir + "/text.png", "not a PNG");
    const struct {
        const char *in;
        const char *says;
    } cases[] = {
        {"notes.txt", "not a picture zqconv reads (PNG, JPEG, WebP, GIF, BMP, TIFF, TGA or QOI)"},
        {"bars.ppm", "not a picture zqconv reads (PNG, JPEG, WebP, GIF, BMP, TIFF, TGA or QOI)"},
        {"broken.jpg", "broken.jpg: cannot be decoded"},
        {"text.png", "not a PNG file"},
    };
    for (const auto &c : cases) {
        run_result r = run_program(MV_ZQCONV_BIN, {"--quantize", c.in, "out.zq"}, "", dir);
        EXPECT_TRUE(one_line_refusal(r)) << c.in << ": " << r.status << " " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(dir + "/out.zq"));
    }
}

TEST(ZqconvFormats, APngNeedsNoModuleAndAnotherFormatSaysWhenItIsMissing) {
    // zqconv copied alone into a folder: its decoders' module is not beside it.
    std::string dir = make_temp_dir("zqconv-formats-alone");
    write_file(dir + "/zqconv", read_file(MV_ZQCONV_BIN));
    chmod((dir + "/zqconv").c_str(), 0755);
    ASSERT_TRUE(write_png_pixels(dir + "/a.png", 2, 2, PNG_FORMAT_GRAY, {0, 255, 255, 0}));
    write_file(dir + "/bars.qoi", bars_qoi());
    run_result r = run_program(dir + "/zqconv", {"a.png", "a.zq"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(read_zq(dir + "/a.zq"));
    r = run_program(dir + "/zqconv", {"bars.qoi", "b.zq"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zqconv: bars.qoi: QOI pictures are read by zqconv-images.so, which cannot be loaded (no "
                     "zqconv-images.so beside the program)\n");
    EXPECT_FALSE(file_exists(dir + "/b.zq"));
}

// A header declaring 16000 x 16000 pixels for each format, on a few bytes
// of body: JPEG from the bars with its frame's size changed, the others
// written here.
constexpr uint32_t HUGE_SIDE = 16000;  // within every format's fields (a VP8L side has 14 bits)

std::string huge_file(const std::string &dir, const std::string &name) {
    const std::string body(64, '\x11');
    if (name == "huge.qoi") return "qoif" + be(HUGE_SIDE, 4) + be(HUGE_SIDE, 4) + std::string("\x03\x00", 2) + body;
    if (name == "huge.bmp")
        return "BM" + le(0, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(HUGE_SIDE, 4) + le(HUGE_SIDE, 4) + le(1, 2) +
               le(24, 2) + std::string(24, '\0') + body;
    if (name == "huge.tga") return std::string("\0\0\x02", 3) + std::string(9, '\0') + le(HUGE_SIDE, 2) +
                                   le(HUGE_SIDE, 2) + std::string("\x18\x20", 2) + body;
    if (name == "huge.gif")
        return "GIF89a" + le(HUGE_SIDE, 2) + le(HUGE_SIDE, 2) + std::string("\x80\0\0", 3) + std::string(6, '\0') +
               "," + le(0, 2) + le(0, 2) + le(HUGE_SIDE, 2) + le(HUGE_SIDE, 2) + std::string("\0\x02", 2) + body;
    if (name == "huge.webp") {
        const uint32_t bits = (HUGE_SIDE - 1) | (HUGE_SIDE - 1) << 14;
        std::string vp8l = "\x2f" + le(bits, 4) + body;
        return "RIFF" + le(static_cast<uint32_t>(12 + vp8l.size()), 4) + "WEBPVP8L" +
               le(static_cast<uint32_t>(vp8l.size()), 4) + vp8l;
    }
    if (name == "huge.tif") {
        std::string ifd = le(2, 2) + le(256, 2) + le(4, 2) + le(1, 4) + le(HUGE_SIDE, 4) + le(257, 2) + le(4, 2) +
                          le(1, 4) + le(HUGE_SIDE, 4) + le(0, 4);
        return std::string("II*\0", 4) + le(8, 4) + ifd + body;
    }
    // huge.jpg: the bars as convert writes them, the frame's height and width at +3 and +5 of its length.
    std::string jpg = read_file(dir + "/bars.jpg");
    size_t sof = jpg.find("\xff\xc0");
    if (sof == std::string::npos) return "";
    jpg.replace(sof + 5, 4, be(HUGE_SIDE, 2) + be(HUGE_SIDE, 2));
    return jpg;
}

}  // namespace

TEST(ZqconvFormats, AHeaderDeclaringAHugePictureIsRefusedBeforeAnyDecoding) {
    std::string dir = make_temp_dir("zqconv-formats-huge");
    write_file(dir + "/bars.ppm", bars_ppm());
    const bool jpeg = have_convert() && make_with_convert(dir, "bars.jpg");
    for (const char *name : {"huge.jpg", "huge.gif", "huge.webp", "huge.bmp", "huge.tif", "huge.tga", "huge.qoi"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "huge.jpg" && !jpeg) continue;
        write_file(dir + "/" + name, huge_file(dir, name));
        const struct {
            std::vector<std::string> options;
            const char *says;
        } runs[] = {
            {{}, "16000 x 16000 pixels is larger than a ZQ picture (640 x 400)\n"},
            {{"--quantize", "--fit"}, "16000 x 16000 pixels is too large to fit (at most 32 million pixels)\n"},
        };
        for (const auto &run : runs) {
            std::vector<std::string> args = run.options;
            args.insert(args.end(), {name, "out.zq"});
            run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
            EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
            EXPECT_EQ(r.err, std::string("zqconv: ") + name + ": " + run.says);
            EXPECT_LT(r.max_rss_kb, 64 * 1024) << "a " << name << " of a few bytes took " << r.max_rss_kb / 1024 << " MB";
            EXPECT_FALSE(file_exists(dir + "/out.zq"));
        }
    }
}
