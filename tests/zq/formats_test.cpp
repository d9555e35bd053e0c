// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv on the picture formats other than PNG (JPEG, WebP, GIF's first
// frame, BMP, TIFF, TGA, QOI), each through its own decoder: small fixtures
// made here (ImageMagick's convert from a PPM, libjpeg, TIFFs and QOI
// written here), exact where the format is lossless, quantized where not.
// Then the files that hurt: a header declaring a huge picture, a JPEG of
// thousands of empty scans, a TIFF whose tile dwarfs its picture, CMYK
// JPEGs, files cut short, a TIFF libtiff has words about; what each
// conversion maps, and what a refusal looks like.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zq/byte_fields.h"
#include "zq/picture_build.h"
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

bool have(const char *tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }
bool have_convert(void) { return have("convert"); }

// convert's output of from in dir as name (extra options before it).
bool make_with_convert(const std::string &dir, const std::string &name, const std::vector<std::string> &extra = {},
                       const std::string &from = "bars.ppm") {
    std::vector<std::string> args = {"-c", "exec convert \"$@\" 2>/dev/null", "convert", from};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(name);
    return run_program("/bin/sh", args, "", dir).status == 0 && file_exists(dir + "/" + name);
}

// The bars, each scale times as wide and high; lossy: each level within 1
// of the bar's, at the bar's middle; grey: the bar's luma.
void expect_bars(const zq_picture &pic, bool exact, int scale = 1, bool grey = false) {
    EXPECT_EQ(pic.width, W * scale);
    EXPECT_EQ(pic.height, H * scale);
    for (int y = 0; y < H * scale; y += scale)
        for (int bar = 0; bar < 4; bar++)
            for (int c = 0; c < 3; c++) {
                const uint8_t *rgb = BARS[bar];
                const int luma = (2126 * rgb[0] + 7152 * rgb[1] + 722 * rgb[2]) / 10000;  // as ImageMagick takes grey
                const int want = grey ? (luma * 15 + 127) / 255 : rgb[c] == 255 ? 15 : 0;
                const int level = pic.palette[pic.pixels[y + scale / 2][(2 * bar + 1) * scale - (scale > 1)]][c];
                if (exact) EXPECT_EQ(level, want) << "bar " << bar << " row " << y;
                else EXPECT_LE(std::abs(level - want), 1) << "bar " << bar << " row " << y;
            }
}

}  // namespace

TEST(ZqconvFormats, EachFormatAndItsCommonFormsConvertAsAPngDoes) {
    std::string dir = make_temp_dir("zqconv-formats");
    write_file(dir + "/bars.ppm", bars_ppm());
    write_file(dir + "/bars.qoi", bars_qoi());
    // Lossy forms whose colour is subsampled take bars 4 times the size.
    const struct {
        const char *name;
        std::vector<std::string> options;  // for convert
        bool lossless;
        int scale = 1;
        bool grey = false;
    } formats[] = {
        {"bars.jpg", {"-quality", "95"}, false},
        {"grey.jpg", {"-colorspace", "Gray", "-quality", "95"}, false, 1, true},
        {"progressive.jpg", {"-interlace", "JPEG", "-quality", "95"}, false},
        {"bars.webp", {"-define", "webp:lossless=true"}, true},
        {"lossy.webp", {"-scale", "400%", "-quality", "95"}, false, 4},
        {"bars.gif", {}, true},
        {"interlaced.gif", {"-interlace", "GIF"}, true},
        {"bars.bmp", {}, true},
        {"bmp3.bmp", {"-define", "bmp:format=bmp3"}, true},
        {"indexed.bmp", {"-type", "Palette", "-define", "bmp:format=bmp3"}, true},
        {"rle.bmp", {"-type", "Palette", "-compress", "RLE", "-define", "bmp:format=bmp3"}, true},
        {"alpha.bmp", {"-alpha", "on", "-channel", "A", "-evaluate", "set", "100%"}, true},
        {"bars.tif", {}, true},
        {"lzw.tif", {"-compress", "LZW"}, true},
        {"zip.tif", {"-compress", "Zip", "-define", "tiff:tile-geometry=16x16"}, true},
        {"bottom.tif", {"-orient", "BottomLeft"}, true},
        {"jpeg.tif", {"-scale", "400%", "-compress", "JPEG", "-quality", "95"}, false, 4},
        {"bars.tga", {}, true},
        {"rle.tga", {"-compress", "RLE"}, true},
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
        EXPECT_EQ(r.err, "");
        auto pic = read_zq(dir + "/out.zq");
        ASSERT_TRUE(pic);
        expect_bars(*pic, f.lossless, f.scale, f.grey);
        unlink((dir + "/out.zq").c_str());
        converted++;
    }
    EXPECT_GE(converted, 1);
}

TEST(ZqconvFormats, AnAnimationGivesItsFirstFrameAndSaysSoAndAFileOfNoKnownFormatIsNamedSo) {
    std::string dir = make_temp_dir("zqconv-formats-bad");
    write_file(dir + "/bars.ppm", bars_ppm());
    if (have_convert() &&
        run_program("/bin/sh", {"-c", "convert -size 4x2 xc:red -size 4x2 xc:blue -size 4x2 xc:lime -loop 0 three.gif "
                                      "2>/dev/null"}, "", dir).status == 0) {
        std::vector<std::string> animations = {"three.gif"};
        if (have("gif2webp") && run_program("/bin/sh", {"-c", "gif2webp -quiet three.gif -o three.webp"}, "", dir).status == 0)
            animations.push_back("three.webp");
        for (const std::string &name : animations) {
            SCOPED_TRACE(name);
            run_result r = run_program(MV_ZQCONV_BIN, {name, "three.zq"}, "", dir);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, name + ": the first of its 3 frames is taken\n");
            auto pic = read_zq(dir + "/three.zq");
            ASSERT_TRUE(pic);
            const uint8_t *l = pic->palette[pic->pixels[0][0]];
            EXPECT_TRUE(l[0] == 15 && l[1] == 0 && l[2] == 0) << "the first frame, red";
        }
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
        {"broken.jpg", "broken.jpg: not a valid JPEG file"},
        {"text.png", "not a PNG file"},
    };
    for (const auto &c : cases) {
        run_result r = run_program(MV_ZQCONV_BIN, {"--quantize", c.in, "out.zq"}, "", dir);
        EXPECT_TRUE(one_line_refusal(r)) << c.in << ": " << r.status << " " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(dir + "/out.zq"));
    }
}

TEST(ZqconvFormats, TheSmallFormatsNeedNoModuleAndACodecsFormatSaysWhenItsModuleIsMissing) {
    // zqconv copied alone into a folder: its decoders' modules are not beside it.
    std::string dir = make_temp_dir("zqconv-formats-alone");
    write_file(dir + "/zqconv", read_file(MV_ZQCONV_BIN));
    chmod((dir + "/zqconv").c_str(), 0755);
    ASSERT_TRUE(write_png_pixels(dir + "/a.png", 2, 2, PNG_FORMAT_GRAY, {0, 255, 255, 0}));
    write_file(dir + "/bars.qoi", bars_qoi());
    for (const char *in : {"a.png", "bars.qoi"}) {
        run_result r = run_program(dir + "/zqconv", {in, "a.zq"}, "", dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_zq(dir + "/a.zq"));
        unlink((dir + "/a.zq").c_str());
    }
    std::vector<uint8_t> grey(16, 128);
    write_file(dir + "/b.jpg", jpeg_of(4, 4, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, grey));
    run_result r = run_program(dir + "/zqconv", {"-q", "b.jpg", "b.zq"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zqconv: b.jpg: JPEG pictures are read by zqconv-jpeg.so, which cannot be loaded (no "
                     "zqconv-jpeg.so beside the program)\n");
    EXPECT_FALSE(file_exists(dir + "/b.zq"));
}

namespace {

// The shared objects a run maps, by the dynamic loader's own account.
std::set<std::string> objects_mapped(const std::string &dir, const std::vector<std::string> &args) {
    run_result r = run_program(MV_ZQCONV_BIN, args, "", dir, {"LD_DEBUG=files"});
    EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    std::set<std::string> names;
    std::istringstream lines(r.err);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find("file=");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 5, line.find_first_of(" \t[", at + 5) - at - 5);
        names.insert(name.substr(name.rfind('/') + 1));
    }
    return names;
}

}  // namespace

TEST(ZqconvFormats, EachFormatMapsItsOwnDecoderAndNoWindowOrSoundLibrary) {
    if (!have_convert()) GTEST_SKIP() << "needs ImageMagick's convert";
    std::string dir = make_temp_dir("zqconv-formats-maps");
    write_file(dir + "/bars.ppm", bars_ppm());
    write_file(dir + "/bars.qoi", bars_qoi());
    const struct {
        const char *name;
        const char *module;  // the one module it loads, or null
    } runs[] = {{"bars.png", nullptr},           {"bars.bmp", nullptr},
                {"bars.tga", nullptr},           {"bars.qoi", nullptr},
                {"bars.jpg", "zqconv-jpeg.so"},  {"bars.webp", "zqconv-webp.so"},
                {"bars.tif", "zqconv-tiff.so"},  {"bars.gif", "zqconv-gif.so"}};
    const char *const never[] = {"libSDL2", "libX11", "libxcb", "libwayland", "libpulse", "libasound", "libdbus",
                                 "libGL", "libEGL", "libsndio", "libdrm"};
    const char *const codec_libraries[] = {"libjpeg.so", "libwebp.so", "libtiff.so", "libgif.so"};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        if (std::string(run.name) != "bars.qoi") {
            ASSERT_TRUE(make_with_convert(dir, run.name, {"-quality", "95"}));
        }
        std::set<std::string> mapped = objects_mapped(dir, {"-q", run.name, "out.zq"});
        ASSERT_FALSE(mapped.empty()) << "LD_DEBUG gave nothing";
        for (const std::string &o : mapped) {
            for (const char *lib : never) EXPECT_EQ(o.find(lib), std::string::npos) << o;
            if (o.rfind("zqconv-", 0) == 0) {
                EXPECT_TRUE(run.module && o == run.module) << o;
            }
            for (const char *lib : codec_libraries) EXPECT_TRUE(run.module || o.find(lib) == std::string::npos) << o;
        }
        EXPECT_TRUE(!run.module || mapped.count(run.module)) << run.module;
    }
}

namespace {

// A header declaring 16000 x 16000 pixels for each format, on a few bytes
// of body: JPEG from the bars with its frame's size changed, the others
// written here.
constexpr uint32_t HUGE_SIDE = 16000;  // within every format's fields (a VP8L side has 14 bits)

std::string huge_file(const std::string &name) {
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
    // huge.jpg: an 8 x 8 grey JPEG, the frame's height and width at +3 and +5 of its length.
    std::string jpg = jpeg_of(8, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, std::vector<uint8_t>(64, 90));
    size_t sof = jpg.find("\xff\xc0");
    if (sof == std::string::npos) return "";
    jpg.replace(sof + 5, 4, be(HUGE_SIDE, 2) + be(HUGE_SIDE, 2));
    return jpg;
}

}  // namespace

TEST(ZqconvFormats, AHeaderDeclaringAHugePictureIsRefusedBeforeAnyDecoding) {
    std::string dir = make_temp_dir("zqconv-formats-huge");
    for (const char *name : {"huge.jpg", "huge.gif", "huge.webp", "huge.bmp", "huge.tif", "huge.tga", "huge.qoi"}) {
        SCOPED_TRACE(name);
        write_file(dir + "/" + name, huge_file(name));
        const struct {
            std::vector<std::string> options;
            const char *says;
        } runs[] = {
            {{}, "16000 x 16000 pixels is larger than a ZQ picture (640 x 400); --quantize --fit scales it down\n"},
            {{"--quantize"}, "16000 x 16000 pixels is larger than a ZQ picture (640 x 400); --fit scales it down\n"},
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

TEST(ZqconvFormats, AJpegThatCannotFitIsRefusedFromItsHeaderAndOneOfEndlessScansAtOnce) {
    std::string dir = make_temp_dir("zqconv-formats-scans");
    // 4000 x 3000, real and whole: without --fit it was decoded in full
    // (three copies of 48 MB) before its size was refused.
    write_file(dir + "/big.jpg", jpeg_of(4000, 3000, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, std::vector<uint8_t>(4000 * 3000, 77)));
    // 5792 x 5792 (just within --fit's 32 million pixels) and 3000 empty
    // scans: each scan was decoded over the whole picture, 5 to 18 s.
    write_file(dir + "/scans.jpg", jpeg_of_empty_scans(5792, 3000));
    const struct {
        const char *in;
        std::vector<std::string> options;
        const char *says;
    } cases[] = {
        {"big.jpg", {}, "4000 x 3000 pixels is larger than a ZQ picture (640 x 400); --quantize --fit scales it down"},
        {"big.jpg", {"-q"}, "4000 x 3000 pixels is larger than a ZQ picture (640 x 400); --fit scales it down"},
        {"scans.jpg", {}, "5792 x 5792 pixels is larger than a ZQ picture (640 x 400); --quantize --fit scales it down"},
        {"scans.jpg", {"-q", "--fit"}, "a JPEG of more than 100 scans is not read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.in) + " " + (c.options.empty() ? "" : c.options.back()));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {c.in, "out.zq"});
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
        EXPECT_EQ(r.err, std::string("zqconv: ") + c.in + ": " + c.says + "\n");
        EXPECT_LT(r.max_rss_kb, 48 * 1024) << r.max_rss_kb / 1024 << " MB";
        EXPECT_FALSE(file_exists(dir + "/out.zq"));
    }
    // Fitted, the big one is decoded at an eighth of its size.
    run_result r = run_program(MV_ZQCONV_BIN, {"-q", "--fit", "big.jpg", "out.zq"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("scaled down from 4000 x 3000 to 533 x 400 (area average)"), std::string::npos) << r.out;
    EXPECT_LT(r.max_rss_kb, 48 * 1024) << r.max_rss_kb / 1024 << " MB";
}

TEST(ZqconvFormats, ATiffWhoseTileDwarfsItsPictureIsRefusedBeforeItIsRead) {
    // 16 x 16 grey, one deflated tile of 16384 x 16384 zeros (1.2 MB): its
    // tile was decoded, 270 MB, and the picture taken.
    std::string dir = make_temp_dir("zqconv-formats-tile");
    // After a full flush the compressor starts afresh: every block after
    // the first is the same bytes.
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    std::vector<uint8_t> zeros(16u << 20, 0), out(1u << 20);
    std::string blocks[2];
    for (std::string &block : blocks) {
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(zeros.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        ASSERT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
        block.assign(reinterpret_cast<char *>(out.data()), out.size() - z.avail_out);
    }
    deflateEnd(&z);
    std::string data = blocks[0];
    for (int i = 1; i < 16; i++) data += blocks[1];
    const uint32_t base = static_cast<uint32_t>(tiff_data_offset(9));
    write_file(dir + "/tile.tif",
               tiff_of({{256, 3, 1, 16}, {257, 3, 1, 16}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1},
                        {322, 3, 1, 16384}, {323, 3, 1, 16384}, {324, 4, 1, base},
                        {325, 4, 1, static_cast<uint32_t>(data.size())}},
                       data));
    run_result r = run_program(MV_ZQCONV_BIN, {"tile.tif", "out.zq"}, "", dir);
    EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
    EXPECT_EQ(r.err, "zqconv: tile.tif: its tiles of 16384 x 16384 pixels are larger than the picture (16 x 16)\n");
    EXPECT_LT(r.max_rss_kb, 48 * 1024) << r.max_rss_kb / 1024 << " MB";
    EXPECT_FALSE(file_exists(dir + "/out.zq"));
}

TEST(ZqconvFormats, CmykAndYcckJpegsComeOutInTheirOwnColours) {
    // Red is cyan 0, magenta and yellow full, black 0; Adobe's tools store
    // the inks inverted (255 for none), others as they are.
    std::string dir = make_temp_dir("zqconv-formats-cmyk");
    auto red = [](bool inverted) {
        std::vector<uint8_t> s;
        for (int i = 0; i < 16 * 16; i++)
            for (uint8_t v : {0, 255, 255, 0}) s.push_back(inverted ? static_cast<uint8_t>(255 - v) : v);
        return s;
    };
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {"adobe-cmyk.jpg", jpeg_of(16, 16, 4, JCS_CMYK, JCS_CMYK, red(true))},
        {"adobe-ycck.jpg", jpeg_of(16, 16, 4, JCS_CMYK, JCS_YCCK, red(true))},
        {"plain-cmyk.jpg", jpeg_of(16, 16, 4, JCS_CMYK, JCS_CMYK, red(false), false)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/" + c.name, c.file);
        run_result r = run_program(MV_ZQCONV_BIN, {"-q", c.name, "out.zq"}, "", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        auto pic = read_zq(dir + "/out.zq");
        ASSERT_TRUE(pic);
        const uint8_t *l = pic->palette[pic->pixels[8][8]];
        EXPECT_TRUE(l[0] == 15 && l[1] == 0 && l[2] == 0) << int(l[0]) << " " << int(l[1]) << " " << int(l[2]);
    }
    // ImageMagick's own (YCCK with Adobe's marker).
    if (have_convert() &&
        run_program("/bin/sh", {"-c", "convert -size 8x8 xc:red -colorspace CMYK im.jpg 2>/dev/null"}, "", dir).status == 0) {
        run_result r = run_program(MV_ZQCONV_BIN, {"-q", "im.jpg", "out.zq"}, "", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        auto pic = read_zq(dir + "/out.zq");
        ASSERT_TRUE(pic);
        const uint8_t *l = pic->palette[pic->pixels[4][4]];
        EXPECT_TRUE(l[0] >= 14 && l[1] <= 1 && l[2] <= 1) << int(l[0]) << " " << int(l[1]) << " " << int(l[2]);
    }
}

namespace {

// 64 x 48: hues that change along both sides, so that no part of any
// file is a run of the same bytes.
std::string pattern_ppm(void) {
    std::string s = "P6\n64 48\n255\n";
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            s.push_back(static_cast<char>(x * 4));
            s.push_back(static_cast<char>(y * 5));
            s.push_back(static_cast<char>((x * 3 + y * 2) & 255));
        }
    return s;
}

}  // namespace

TEST(ZqconvFormats, AFileCutShortOrOfACompressionNotReadIsRefusedInOneLine) {
    std::string dir = make_temp_dir("zqconv-formats-cut");
    write_file(dir + "/pattern.ppm", pattern_ppm());
    std::string ppm = pattern_ppm();
    std::string pixels = ppm.substr(ppm.size() - 64 * 48 * 3);
    struct cut_case {
        std::string name, file, says;
    };
    std::vector<cut_case> cases;
    // A JPEG that ends with its scan header.
    std::vector<uint8_t> samples(pixels.begin(), pixels.end());
    std::string jpg = jpeg_of(64, 48, 3, JCS_RGB, JCS_YCbCr, samples);
    const size_t sos = jpg.find("\xff\xda");
    cases.push_back({"scan-header.jpg", jpg.substr(0, sos + 2 + (static_cast<uint8_t>(jpg[sos + 2]) << 8 | static_cast<uint8_t>(jpg[sos + 3]))),
                     "not a valid JPEG file (it ends before its last row)"});
    cases.push_back({"half.jpg", jpg.substr(0, jpg.size() / 2), "not a valid JPEG file (it ends before its last row)"});
    std::string prog = jpeg_of(64, 48, 3, JCS_RGB, JCS_YCbCr, samples, true, true);
    cases.push_back({"half-progressive.jpg", prog.substr(0, prog.size() / 2), "not a valid JPEG file"});
    // TIFFs: cut inside their strip; a compression libtiff does not know.
    std::string tif = tiff_rgb(64, 48, pixels);
    cases.push_back({"cut.tif", tif.substr(0, tif.size() / 3), "not a valid TIFF file"});
    cases.push_back({"unknown.tif", tiff_rgb(64, 48, pixels, 2, 65000),
                     "a TIFF of compression 65000 (unknown) is not read"});
    std::string qoi;
    if (have_convert()) {
        for (const char *f : {"pattern.gif", "pattern.tga", "rle.tga", "pattern.webp", "lossless.webp", "pattern.bmp"}) {
            std::vector<std::string> options;
            if (std::string(f) == "rle.tga") options = {"-compress", "RLE"};
            if (std::string(f) == "lossless.webp") options = {"-define", "webp:lossless=true"};
            ASSERT_TRUE(make_with_convert(dir, f, options, "pattern.ppm")) << f;
            std::string whole = read_file(dir + "/" + f);
            std::string kind = std::string(f).substr(std::string(f).find('.') + 1);
            for (char &ch : kind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (kind == "WEBP") kind = "WebP";
            cases.push_back({std::string("third-") + f, whole.substr(0, whole.size() / 3), "not a valid " + kind + " file"});
        }
    }
    for (const cut_case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/" + c.name, c.file);
        for (auto options : {std::vector<std::string>{}, std::vector<std::string>{"-q"}}) {
            options.insert(options.end(), {c.name, "out.zq"});
            run_result r = run_program(MV_ZQCONV_BIN, options, "", dir);
            EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
            EXPECT_EQ(r.err.rfind("zqconv: " + c.name + ": " + c.says, 0), 0u) << r.err;
            EXPECT_FALSE(file_exists(dir + "/out.zq"));
        }
    }
}

TEST(ZqconvFormats, LibtiffsOwnWordsNeverReachTheTerminal) {
    std::string dir = make_temp_dir("zqconv-formats-tiff-words");
    std::string pixels;
    for (int i = 0; i < 8 * 4; i++) pixels += std::string(reinterpret_cast<const char *>(BARS[(i % 8) / 2]), 3);
    // Photometric interpretation 9 (ICC L*a*b*), which libtiff's RGBA
    // interface does not take: it printed its own line, then ours.
    write_file(dir + "/lab.tif", tiff_rgb(8, 4, pixels, 9));
    run_result r = run_program(MV_ZQCONV_BIN, {"lab.tif", "out.zq"}, "", dir);
    EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
    EXPECT_EQ(r.err, "zqconv: lab.tif: a TIFF of photometric interpretation 9 (ICC L*a*b*) is not read\n");
    // A tag libtiff does not know: a warning of its own, and the picture.
    write_file(dir + "/private.tif", tiff_rgb(8, 4, pixels, 2, 1, {{65000, 3, 1, 7}}));
    r = run_program(MV_ZQCONV_BIN, {"private.tif", "out.zq"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto pic = read_zq(dir + "/out.zq");
    ASSERT_TRUE(pic);
    expect_bars(*pic, true);
}
