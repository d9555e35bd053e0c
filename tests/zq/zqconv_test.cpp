// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv: PNG to ZQ and back, the colour rules, the refusals, outputs that
// cannot be written or are no regular file, planted temporary names,
// hostile PNGs, the command line, and every file of the PNG conformance
// suite (converted exactly, or with --quantize).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/signal_inject.h"
#include "support/test_support.h"
#include "zq/icc_profile.h"
#include "zq/png_build.h"
#include "zq/zq_png.h"
#include "zq/zqconv_support.h"

namespace {

run_result zqconv(const std::string &dir, const std::string &in, const std::string &out) {
    return run_program(MV_ZQCONV_BIN, {in, out}, "", dir);
}

TEST(Zqconv, IndexedPngKeepsItsIndicesAndPaletteOrder) {
    std::string dir = make_temp_dir("zqconv-idx");
    // Levels at the rounding edges: (v * 15 + 127) / 255.
    std::vector<std::array<uint8_t, 3>> palette = {{0, 8, 9}, {255, 128, 119}, {17, 34, 238}};
    std::vector<uint8_t> idx = {2, 2, 1, 0, 1, 0};
    ASSERT_TRUE(write_png_indexed(dir + "/in.png", 3, 2, palette, idx));
    run_result r = zqconv(dir, "in.png", "out.zq");
    ASSERT_EQ(r.status, 0) << r.err;
    auto pic = read_zq(dir + "/out.zq");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 3);
    EXPECT_EQ(pic->height, 2);
    for (int i = 0; i < 6; i++) EXPECT_EQ(pic->pixels[i / 3][i % 3], idx[i]);
    const uint8_t want[3][3] = {{0, 0, 1}, {15, 8, 7}, {1, 2, 14}};
    for (int i = 0; i < 3; i++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(pic->palette[i][c], want[i][c]) << i << "," << c;
    EXPECT_EQ(pic->palette[3][0], 0) << "entries the PNG lacks are black";

    // A long palette: kept while the pixels use indices 0 to 15 only, else
    // its colours are taken in order of first appearance.
    std::vector<std::array<uint8_t, 3>> long_palette(20, {0, 0, 0});
    for (int i = 0; i < 20; i++) long_palette[i] = {static_cast<uint8_t>(i * 10), 0, 0};
    ASSERT_TRUE(write_png_indexed(dir + "/low.png", 3, 1, long_palette, {15, 3, 15}));
    ASSERT_TRUE(write_png_indexed(dir + "/high.png", 3, 1, long_palette, {18, 3, 18}));
    ASSERT_EQ(zqconv(dir, "low.png", "low.zq").status, 0);
    ASSERT_EQ(zqconv(dir, "high.png", "high.zq").status, 0);
    auto low = read_zq(dir + "/low.zq"), high = read_zq(dir + "/high.zq");
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->pixels[0][0], 15);
    EXPECT_EQ(low->palette[15][0], (150 * 15 + 127) / 255);
    EXPECT_EQ(high->pixels[0][0], 0);
    EXPECT_EQ(high->pixels[0][1], 1);
    EXPECT_EQ(high->palette[0][0], (180 * 15 + 127) / 255);
}

TEST(Zqconv, ColourPngTakesColoursInOrderOfFirstAppearance) {
    std::string dir = make_temp_dir("zqconv-rgb");
    // 4 x 2: blue, red, blue, white / red, green, green, white.
    std::vector<uint8_t> px = {0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255,
                               255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 255, 255};
    ASSERT_TRUE(write_png_pixels(dir + "/in.png", 4, 2, PNG_FORMAT_RGB, px));
    ASSERT_EQ(zqconv(dir, "in.png", "out.zq").status, 0);
    auto pic = read_zq(dir + "/out.zq");
    ASSERT_TRUE(pic);
    const uint8_t want_px[2][4] = {{0, 1, 0, 2}, {1, 3, 3, 2}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(pic->pixels[y][x], want_px[y][x]);
    const uint8_t want_pal[4][3] = {{0, 0, 15}, {15, 0, 0}, {15, 15, 15}, {0, 15, 0}};
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(pic->palette[i][c], want_pal[i][c]);

    // An opaque alpha channel and grey both convert.
    std::vector<uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255};
    ASSERT_TRUE(write_png_pixels(dir + "/a.png", 2, 1, PNG_FORMAT_RGBA, rgba));
    EXPECT_EQ(zqconv(dir, "a.png", "a.zq").status, 0);
    ASSERT_TRUE(write_png_pixels(dir + "/g.png", 2, 1, PNG_FORMAT_GRAY, {0, 255}));
    ASSERT_EQ(zqconv(dir, "g.png", "g.zq").status, 0);
    auto grey = read_zq(dir + "/g.zq");
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->palette[1][1], 15);
}

TEST(Zqconv, RefusesWhatAPictureCannotHold) {
    std::string dir = make_temp_dir("zqconv-refuse");
    std::vector<uint8_t> many;
    for (int i = 0; i < 17; i++) many.insert(many.end(), {static_cast<uint8_t>(i * 15), 0, 0});
    ASSERT_TRUE(write_png_pixels(dir + "/17.png", 17, 1, PNG_FORMAT_RGB, many));
    ASSERT_TRUE(write_png_pixels(dir + "/wide.png", 641, 1, PNG_FORMAT_GRAY, std::vector<uint8_t>(641)));
    ASSERT_TRUE(write_png_pixels(dir + "/tall.png", 1, 401, PNG_FORMAT_GRAY, std::vector<uint8_t>(401)));
    ASSERT_TRUE(write_png_pixels(dir + "/clear.png", 2, 1, PNG_FORMAT_RGBA, {1, 2, 3, 255, 1, 2, 3, 0}));
    write_file(dir + "/text.png", "not a picture at all\n");
    write_file(dir + "/cut.png", read_file(dir + "/17.png").substr(0, 40));
    write_file(dir + "/text.zq", "ZQ\x1a but nothing else");
    write_file(dir + "/old.zq", "keep");
    ASSERT_TRUE(write_png_pixels(dir + "/ok.png", 1, 1, PNG_FORMAT_GRAY, {7}));

    struct refusal {
        const char *in, *out, *says;
    };
    const refusal cases[] = {
        {"17.png", "old.zq", "17 colours"},
        {"wide.png", "old.zq", "641 x 1"},
        {"tall.png", "old.zq", "1 x 401"},
        {"clear.png", "old.zq", "transparent"},
        {"text.png", "old.zq", "not a PNG"},
        {"cut.png", "old.zq", "PNG"},
        {"missing.png", "old.zq", "missing.png"},
        {"text.zq", "old.png", "text.zq"},
        {"ok.png", "nodir/x.zq", "nodir/x.zq"},
    };
    for (const refusal &c : cases) {
        run_result r = zqconv(dir, c.in, c.out);
        EXPECT_TRUE(one_line_refusal(r)) << c.in << ": " << r.status << " " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.in << ": " << r.err;
    }
    EXPECT_EQ(read_file(dir + "/old.zq"), "keep") << "a refused conversion leaves the output alone";
    EXPECT_FALSE(file_exists(dir + "/old.png"));

    for (auto args : {std::vector<std::string>{"17.png", "x.png"}, {"a.zq", "b.zq"}, {"17.png"}}) {
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}

TEST(Zqconv, ZqToPngAndBackGivesTheSameFile) {
    std::string dir = make_temp_dir("zqconv-round");
    ASSERT_EQ(zqconv(dir, MV_SAMPLE_ZQ, "s.png").status, 0);
    rgb_image png;
    ASSERT_TRUE(read_png_rgb(dir + "/s.png", &png));
    auto sample = read_zq(MV_SAMPLE_ZQ);
    ASSERT_TRUE(sample);
    ASSERT_EQ(png.w, 640);
    for (int y = 0; y < 400; y += 7)
        for (int x = 0; x < 640; x += 5)
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(png.at(x, y)[c], 17 * sample->palette[sample->pixels[y][x]][c]) << x << "," << y;
    ASSERT_EQ(zqconv(dir, "s.png", "s.zq").status, 0);
    EXPECT_TRUE(read_file(dir + "/s.zq") == read_file(MV_SAMPLE_ZQ));

    // An odd width, and levels above 15 which the PNG shows as 15.
    zq_picture *odd = new zq_picture();
    odd->width = 3;
    odd->height = 1;
    odd->pixels[0][2] = 9;
    odd->palette[9][0] = 40;
    write_file(dir + "/odd.zq", zq_bytes(*odd));
    ASSERT_EQ(zqconv(dir, "odd.zq", "odd.png").status, 0);
    ASSERT_EQ(zqconv(dir, "odd.png", "back.zq").status, 0);
    auto back = read_zq(dir + "/back.zq");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->pixels[0][2], 9);
    EXPECT_EQ(back->palette[9][0], 15);
    delete odd;
}

// ---- The PNG conformance suite ----

// The decoded pixels of a suite file: r, g, b, a per pixel, 8 or 16 bits.
bool read_json_numbers(const std::string &path, std::vector<unsigned> *out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned v = 0;
    bool in_number = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<unsigned>(c - '0');
            in_number = true;
        } else if (in_number) {
            out->push_back(v);
            v = 0;
            in_number = false;
        }
    }
    if (in_number) out->push_back(v);
    return true;
}

TEST(Zqconv, EveryPngSuiteFileConvertsExactlyOrIsRefusedCleanly) {
    std::string suite = std::string(MV_TESTDATA) + "/pngsuite";
    DIR *d = opendir((suite + "/png").c_str());
    if (!d) GTEST_SKIP() << "no PNG suite at " << suite << "/png (the CMake variable MV_TESTDATA names its folder)";
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.substr(n.size() - 4) == ".png") names.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());

    std::string dir = make_temp_dir("zqconv-suite");
    int converted = 0, quantized = 0;
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        std::string out = dir + "/" + n + ".zq";
        run_result r = zqconv(dir, suite + "/png/" + n + ".png", out);
        ASSERT_LT(r.status, 128) << "crashed: " << r.err;
        std::vector<unsigned> px;
        bool have_pixels = n[0] != 'x' && read_json_numbers(suite + "/json/" + n + ".json", &px);
        if (r.status != 0) {
            EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
            EXPECT_FALSE(file_exists(out));
            if (!have_pixels) {
                run_result q = run_program(MV_ZQCONV_BIN, {"--quantize", suite + "/png/" + n + ".png", out}, "", dir);
                EXPECT_TRUE(one_line_refusal(q)) << "a corrupt file stays refused: " << q.status << " " << q.err;
                continue;
            }
            // A refusal must be one of the things a picture cannot hold.
            bool wide = n.substr(n.size() - 2) == "16";
            unsigned max = wide ? 65535 : 255;
            std::set<std::array<unsigned, 3>> colours;
            bool transparent = false;
            for (size_t i = 0; i + 3 < px.size(); i += 4) {
                colours.insert({px[i], px[i + 1], px[i + 2]});
                transparent |= px[i + 3] != max;
            }
            if (transparent)
                EXPECT_NE(r.err.find("transparent"), std::string::npos) << r.err;
            else
                EXPECT_NE(r.err.find("has " + std::to_string(colours.size()) + " colours"),
                          std::string::npos) << r.err;
            // What a picture cannot hold exactly it takes quantized.
            run_result q = run_program(MV_ZQCONV_BIN, {"--quantize", suite + "/png/" + n + ".png", out}, "", dir);
            ASSERT_EQ(q.status, 0) << q.err;
            auto pic = read_zq(out);
            ASSERT_TRUE(pic);
            EXPECT_EQ(static_cast<size_t>(pic->width) * pic->height * 4, px.size());
            quantized++;
            continue;
        }
        EXPECT_NE(n[0], 'x') << "a corrupt file was taken";
        auto pic = read_zq(out);
        ASSERT_TRUE(pic);
        converted++;
        if (!have_pixels) continue;
        ASSERT_EQ(px.size(), static_cast<size_t>(pic->width) * pic->height * 4);
        bool wide = n.substr(n.size() - 2) == "16";
        unsigned max = wide ? 65535 : 255;
        int wrong = 0;
        for (int y = 0; y < pic->height; y++)
            for (int x = 0; x < pic->width; x++) {
                const unsigned *p = &px[(static_cast<size_t>(y) * pic->width + x) * 4];
                const uint8_t *l = pic->palette[pic->pixels[y][x]];
                for (int c = 0; c < 3; c++) wrong += l[c] != (p[c] * 15 + max / 2) / max;
                wrong += p[3] != max;
            }
        EXPECT_EQ(wrong, 0) << "samples that differ from the suite's pixels";
    }
    EXPECT_GT(converted, 40);
    EXPECT_GT(quantized, 20);
}

// ---- outputs that cannot be written ----

// zqconv with the file size limit at 0 (a full disk) and SIGXFSZ ignored, so
// that every write fails with EFBIG.
run_result zqconv_on_full_disk(const std::string &dir, const std::vector<std::string> &args) {
    std::vector<std::string> a = {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", MV_ZQCONV_BIN};
    a.insert(a.end(), args.begin(), args.end());
    return run_program("/bin/sh", a, "", dir);
}

TEST(Zqconv, AnOutputThatCannotBeWrittenKeepsWhatItHadAndLeavesNoTemporaryFile) {
    std::string dir = make_temp_dir("zqconv-full");
    ASSERT_TRUE(write_png_pixels(dir + "/in.png", 64, 64, PNG_FORMAT_GRAY, std::vector<uint8_t>(64 * 64, 9)));
    std::string sample = read_file(MV_SAMPLE_ZQ);
    write_file(dir + "/in.zq", sample);
    write_file(dir + "/old.zq", sample);   // a valid earlier picture
    write_file(dir + "/old.png", "an earlier PNG");
    write_file(dir + "/old.gpl", "GIMP Palette\n1 2 3\n");
    write_file(dir + "/pic.zq", sample);   // a palette goes into it in place
    std::vector<uint8_t> pal(48, 7);
    write_file(dir + "/in.rgb", std::string(pal.begin(), pal.end()));
    const std::vector<std::string> before = names_in(dir);

    struct write_case {
        std::vector<std::string> args;
        const char *out;
    };
    const write_case cases[] = {
        {{"in.png", "old.zq"}, "old.zq"},
        {{"--quantize", "in.png", "old.zq"}, "old.zq"},
        {{"in.zq", "old.png"}, "old.png"},
        {{"--palette", "in.rgb", "old.gpl"}, "old.gpl"},
        {{"--palette", "in.rgb", "pic.zq"}, "pic.zq"},
    };
    for (const write_case &c : cases) {
        std::string was = read_file(dir + "/" + c.out);
        run_result r = zqconv_on_full_disk(dir, c.args);
        EXPECT_TRUE(one_line_refusal(r)) << c.out << ": " << r.status << " " << r.err;
        EXPECT_EQ(r.err.rfind(std::string("zqconv: ") + c.out + ": cannot write it", 0), 0u) << r.err;
        EXPECT_TRUE(read_file(dir + "/" + c.out) == was) << c.out << " changed";
        EXPECT_EQ(names_in(dir), before) << "a temporary file was left";
    }

    // The same conversions with room: each output replaced whole, with the
    // mode a new file gets; the picture the palette went into keeps its own.
    chmod((dir + "/pic.zq").c_str(), 0640);
    for (const write_case &c : cases) {
        run_result r = run_program(MV_ZQCONV_BIN, c.args, "", dir);
        EXPECT_EQ(r.status, 0) << c.out << ": " << r.err;
    }
    EXPECT_TRUE(read_zq(dir + "/old.zq"));
    EXPECT_EQ(read_file(dir + "/pic.zq").substr(3, 48), std::string(48, 7));
    struct stat st;
    ASSERT_EQ(stat((dir + "/pic.zq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(names_in(dir), before);
}

TEST(Zqconv, AnOutputThatIsAnInputUnderAnotherNameIsRefusedAndNothingWritten) {
    std::string dir = make_temp_dir("zqconv-same");
    ASSERT_TRUE(write_png_pixels(dir + "/in.png", 4, 4, PNG_FORMAT_GRAY, std::vector<uint8_t>(16, 9)));
    write_file(dir + "/pic.zq", read_file(MV_SAMPLE_ZQ));
    write_file(dir + "/a.gpl", "GIMP Palette\n1 2 3\n250 9 77\n");  // off the 4-bit grid: a rewrite would lose it
    write_file(dir + "/p.rgb", std::string(48, '\x05'));
    mkdir((dir + "/sub").c_str(), 0755);
    ASSERT_EQ(symlink("in.png", (dir + "/png-link.zq").c_str()), 0);
    ASSERT_EQ(symlink("p.rgb", (dir + "/rgb-link.rgb").c_str()), 0);
    ASSERT_EQ(link((dir + "/pic.zq").c_str(), (dir + "/hard.zq").c_str()), 0);
    ASSERT_EQ(link((dir + "/pic.zq").c_str(), (dir + "/hard.png").c_str()), 0);
    const auto before = contents_of(dir);
    const std::vector<std::string> cases[] = {
        {"--palette", "a.gpl", "./a.gpl"},
        {"--palette", "--to=hex", "a.gpl", "sub/../a.gpl"},
        {"--palette", "p.rgb", "rgb-link.rgb"},
        {"--palette", "pic.zq", "hard.zq"},
        {"in.png", "png-link.zq"},
        {"pic.zq", "hard.png"},
        {"--palette=pic.zq", "in.png", "hard.zq"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args[args.size() - 2] + " to " + args.back());
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
        EXPECT_NE(r.err.find("it is the same file as the input"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contents_of(dir) == before) << "a file changed";
    }
}

TEST(Zqconv, AnOutputNameOf248BytesIsWritten) {
    std::string dir = make_temp_dir("zqconv-long");
    ASSERT_TRUE(write_png_pixels(dir + "/in.png", 4, 4, PNG_FORMAT_GRAY, std::vector<uint8_t>(16, 9)));
    write_file(dir + "/in.zq", read_file(MV_SAMPLE_ZQ));
    const std::string stem(244, 'n');
    for (const auto &args : {std::vector<std::string>{"in.png", stem + "n.zq"}, {"in.zq", stem + ".png"},
                             {"--palette", "in.zq", stem + ".gpl"}}) {
        SCOPED_TRACE(args.back().substr(240));
        ASSERT_EQ(args.back().size(), 248u);
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(file_exists(dir + "/" + args.back()));
    }
    EXPECT_EQ(names_in(dir).size(), 5u) << "no temporary file left";
}

// The kind of file at path, links not followed (0 when there is none).
mode_t kind_at(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Every way zqconv writes an output, onto a name whose ending it takes.
struct output_run {
    std::vector<std::string> args;  // the output last but for --thumbnail's size
    const char *ending;
};
const output_run OUTPUT_RUNS[] = {
    {{"in.png"}, ".zq"},
    {{"in.zq"}, ".png"},
    {{"--palette", "in.rgb"}, ".gpl"},
    {{"--thumbnail", "in.zq"}, ".png"},
};

// Runs every conversion onto stem + ending (made by make first, for each
// ending) and expects a refusal naming what stands there, the name's kind
// kept and no file added or removed in dir.
void expect_outputs_refused(const std::string &dir, const std::string &stem, const char *says) {
    const std::vector<std::string> before = names_in(dir);
    for (const output_run &run : OUTPUT_RUNS) {
        const std::string out = stem + run.ending;
        SCOPED_TRACE(run.args[0] + " to " + out);
        const mode_t kind = kind_at(dir + "/" + out);
        ASSERT_NE(kind, 0u);
        std::vector<std::string> args = run.args;
        args.push_back(out);
        if (args[0] == "--thumbnail") args.push_back("64");
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
        EXPECT_EQ(r.err, "zqconv: " + out + ": " + says + "\n");
        EXPECT_EQ(kind_at(dir + "/" + out), kind) << "the name was replaced";
        EXPECT_EQ(names_in(dir), before);
    }
}

std::string folder_with_inputs(const char *tag) {
    std::string dir = make_temp_dir(tag);
    EXPECT_TRUE(write_png_pixels(dir + "/in.png", 4, 4, PNG_FORMAT_GRAY, std::vector<uint8_t>(16, 9)));
    write_file(dir + "/in.zq", read_file(MV_SAMPLE_ZQ));
    write_file(dir + "/in.rgb", std::string(48, '\x05'));
    return dir;
}

TEST(Zqconv, AnOutputThatIsNoRegularFileIsRefusedAndStaysAsItIs) {
    std::string dir = folder_with_inputs("zqconv-special");
    for (const char *ending : {".zq", ".png", ".gpl"}) {
        const std::string e = ending;
        ASSERT_EQ(mkfifo((dir + "/fifo" + e).c_str(), 0644), 0);
        ASSERT_EQ(mkdir((dir + "/folder" + e).c_str(), 0755), 0);
        ASSERT_EQ(symlink(("fifo" + e).c_str(), (dir + "/to-fifo" + e).c_str()), 0);
        ASSERT_EQ(symlink(("folder" + e).c_str(), (dir + "/to-folder" + e).c_str()), 0);
    }
    expect_outputs_refused(dir, "fifo", "it is a FIFO, not a regular file; nothing is written");
    expect_outputs_refused(dir, "folder", "it is a folder, not a regular file; nothing is written");
    expect_outputs_refused(dir, "to-fifo", "it is a link to a FIFO, not to a regular file; nothing is written");
    expect_outputs_refused(dir, "to-folder", "it is a link to a folder, not to a regular file; nothing is written");

    // A link to a regular file and a dangling link are replaced by the new
    // file, as a missing name is made; what the link led to stays as it was.
    for (const output_run &run : OUTPUT_RUNS) {
        SCOPED_TRACE(run.args[0]);
        write_file(dir + "/target", "target");
        for (const char *name : {"to-file", "dangling"}) {
            const std::string out = name + std::string(run.ending);
            ASSERT_EQ(symlink(*name == 't' ? "target" : "nowhere", (dir + "/" + out).c_str()), 0);
            std::vector<std::string> args = run.args;
            args.push_back(out);
            if (args[0] == "--thumbnail") args.push_back("64");
            run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
            EXPECT_EQ(r.status, 0) << out << ": " << r.err;
            EXPECT_EQ(kind_at(dir + "/" + out), static_cast<mode_t>(S_IFREG)) << out;
            EXPECT_EQ(read_file(dir + "/target"), "target");
            EXPECT_FALSE(file_exists(dir + "/nowhere"));
            unlink((dir + "/" + out).c_str());
        }
    }
}

TEST(Zqconv, AnOutputThatIsADeviceIsRefusedAndStaysAsItIs) {
    std::string dir = folder_with_inputs("zqconv-device");
    for (const char *ending : {".zq", ".png", ".gpl"}) {
        // The numbers of /dev/null: nothing is lost should a write reach it.
        if (mknod((dir + "/device" + ending).c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            if (errno == EPERM) GTEST_SKIP() << "mknod is not permitted here";
            FAIL() << "mknod: " << std::strerror(errno);
        }
    }
    expect_outputs_refused(dir, "device", "it is a device, not a regular file; nothing is written");
}

TEST(Zqconv, PlantedTemporaryNamesCannotBlockAnOutput) {
    // Names a process of this one's number would have tried, made before it
    // starts (the shell's number is the one zqconv gets by exec).
    std::string dir = folder_with_inputs("zqconv-planted");
    const std::vector<std::string> before = names_in(dir);
    run_result r = run_program("/bin/sh",
                               {"-c",
                                "i=0; while [ $i -lt 100 ]; do : > .morventa.$$.$i.tmp; i=$((i + 1)); done; "
                                "exec \"$0\" \"$@\"",
                                MV_ZQCONV_BIN, "in.zq", "out.png"},
                               "", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/out.png").substr(1, 3), "PNG");
    std::vector<std::string> after = names_in(dir);
    EXPECT_EQ(after.size(), before.size() + 101) << "a temporary file was left, or a planted one removed";
    for (const std::string &name : after)
        EXPECT_TRUE(name.rfind(".morventa.", 0) != 0 || read_file(dir + "/" + name).empty()) << name;
}

TEST(Zqconv, AnEndingSignalWhileTheOutputIsWrittenRemovesTheTemporaryFile) {
    std::string dir = make_temp_dir("zqconv-signal");
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 64 * 64; i++) rgb.insert(rgb.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i), 99});
    ASSERT_TRUE(write_png_pixels(dir + "/in.png", 64, 64, PNG_FORMAT_RGB, rgb));
    write_file(dir + "/in.zq", read_file(MV_SAMPLE_ZQ));
    write_file(dir + "/old.zq", "an earlier picture");
    write_file(dir + "/old.png", "an earlier PNG");
    expect_ending_signals_keep_outputs(MV_ZQCONV_BIN, {{"-q", "in.png", "old.zq"}, {"in.zq", "old.png"}}, dir);
}

TEST(Zqconv, APictureTheEditorWouldLookForUnderAnotherNameIsWrittenAndSaidSo) {
    std::string dir = make_temp_dir("zqconv-names");
    ASSERT_TRUE(write_png_pixels(dir + "/in.png", 4, 4, PNG_FORMAT_GRAY, std::vector<uint8_t>(16, 9)));
    mkdir((dir + "/sub").c_str(), 0755);
    const struct {
        const char *out;
        const char *says;  // after "zqconv: OUT: "; "" for nothing
    } cases[] = {
        {"grace_hopper.zq", "morventa and zq.exe will look for grace_ho.zq"},
        {"sub/grace_hopper.zq", "morventa and zq.exe will look for grace_ho.zq"},
        {"eight_ch.zq", ""},
        {"UPPER.ZQ", ""},  // their look-up takes either case
        {"\xE5\x86\x99\xE7\x9C\x9F.zq", ""},  // two double-byte characters: 4 bytes
        {"\xE5\x86\x99\xE7\x9C\x9F\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.zq",
         "morventa and zq.exe will look for \xE5\x86\x99\xE7\x9C\x9F\xE3\x83\x95\xE3\x82\xA1.zq"},
        {" lead.zq", "morventa and zq.exe will look for lead.zq"},
        {"a\\b.zq", "morventa and zq.exe will look for b.zq"},
        {"c:x.zq", "morventa and zq.exe will look for x.zq"},
        {"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80.zq", "morventa and zq.exe cannot reach it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        run_result r = run_program(MV_ZQCONV_BIN, {"in.png", c.out}, "", dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_zq(dir + "/" + c.out));
        if (!*c.says) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind(std::string("zqconv: ") + c.out + ": " + c.says, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // The exact line, and the same for a palette written into a picture.
    run_result r = run_program(MV_ZQCONV_BIN, {"in.png", "grace_hopper.zq"}, "", dir);
    EXPECT_EQ(r.err, "zqconv: grace_hopper.zq: morventa and zq.exe will look for grace_ho.zq\n");
    write_file(dir + "/p.rgb", std::string(48, '\x03'));
    r = run_program(MV_ZQCONV_BIN, {"--palette", "p.rgb", "grace_hopper.zq"}, "", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "zqconv: grace_hopper.zq: morventa and zq.exe will look for grace_ho.zq\n");
    EXPECT_TRUE(read_file(dir + "/grace_hopper.zq").substr(3, 48) == std::string(48, '\x03'));
}

// ---- hostile PNGs ----

TEST(Zqconv, RefusesAChunkBeforeIhdrAndImageDataPastTheLastRow) {
    std::string dir = make_temp_dir("zqconv-hostile");
    const std::string rows = std::string("\0\x10\x80", 3);  // one row of 2 grey pixels, filter 0
    const std::string idat = png_chunk("IDAT", png_deflate(rows, 0));
    const std::string iend = png_chunk("IEND", "");
    struct hostile {
        const char *name;
        std::string bytes;
        const char *says;
    };
    const hostile cases[] = {
        // An unknown ancillary chunk with a bad CRC, first.
        {"before.png", png_signature() + png_chunk("aaAa", "hello", 0x5A5A5A5A) + png_grey_ihdr(2, 1) + idat + iend,
         "first chunk is not IHDR"},
        {"plte.png", png_signature() + png_chunk("PLTE", std::string(3, '\0')) + png_grey_ihdr(2, 1) + idat + iend,
         "first chunk is not IHDR"},
        // The row, then 64 MiB of zeros in the same stream (about 64 KB).
        {"tail.png", png_signature() + png_grey_ihdr(2, 1) + png_chunk("IDAT", png_deflate(rows, 64u << 20)) + iend,
         "more image data follows its last row"},
        // The stream ends with the row; a second one follows in more IDAT.
        {"second.png", png_signature() + png_grey_ihdr(2, 1) + idat + png_chunk("IDAT", png_deflate("", 4096)) + iend,
         "more image data follows its last row"},
    };
    for (const hostile &c : cases) {
        write_file(dir + "/" + c.name, c.bytes);
        run_result r = zqconv(dir, c.name, "out.zq");
        EXPECT_TRUE(one_line_refusal(r)) << c.name << ": " << r.status << " " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(file_exists(dir + "/out.zq"));
    }
    // The same chunks in order convert.
    write_file(dir + "/ok.png", png_signature() + png_grey_ihdr(2, 1) + png_chunk("aaAa", "hello") + idat + iend);
    run_result r = zqconv(dir, "ok.png", "out.zq");
    ASSERT_EQ(r.status, 0) << r.err;
    auto pic = read_zq(dir + "/out.zq");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 2);
    EXPECT_EQ(pic->palette[1][0], (0x80 * 15 + 127) / 255);
}

TEST(Zqconv, APngWithAKnownIncorrectSrgbProfileIsReadAndRealFaultsStayRefused) {
    std::string dir = make_temp_dir("zqconv-iccp");
    const std::string profile = known_incorrect_srgb_profile();
    ASSERT_EQ(profile.size(), 3144u);
    const std::string ihdr = png_chunk("IHDR", png_be32(2) + png_be32(1) + std::string("\x08\x02\x00\x00\x00", 5));
    const std::string iccp_data = std::string("ICC profile\0\0", 13) + png_deflate(profile, 0);
    const std::string idat = png_chunk("IDAT", png_deflate(std::string("\0\xff\x00\x00\x00\x00\xff", 7), 0));
    const std::string iend = png_chunk("IEND", "");
    write_file(dir + "/photo.png", png_signature() + ihdr + png_chunk("iCCP", iccp_data) + idat + iend);
    for (const char *option : {"", "--quantize"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args = {"photo.png", "photo.zq"};
        if (*option) args.insert(args.begin(), option);
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        auto pic = read_zq(dir + "/photo.zq");
        ASSERT_TRUE(pic);
        // The samples as stored: the profile is not applied.
        const uint8_t red[3] = {15, 0, 0}, blue[3] = {0, 0, 15};
        EXPECT_EQ(std::memcmp(pic->palette[pic->pixels[0][0]], red, 3), 0);
        EXPECT_EQ(std::memcmp(pic->palette[pic->pixels[0][1]], blue, 3), 0);
    }
    // What is really broken stays refused beside such a profile: image data
    // with a bad CRC, and the file cut inside its image data.
    const std::string whole = png_signature() + ihdr + png_chunk("iCCP", iccp_data) + idat + iend;
    const std::string idat_data = png_deflate(std::string("\0\xff\x00\x00\x00\x00\xff", 7), 0);
    const struct {
        const char *name;
        std::string bytes;
    } broken[] = {
        {"crc.png", png_signature() + ihdr + png_chunk("iCCP", iccp_data) + png_chunk("IDAT", idat_data, 1) + iend},
        {"cut.png", whole.substr(0, whole.size() - iend.size() - 6)},
    };
    for (const auto &b : broken) {
        write_file(dir + "/" + b.name, b.bytes);
        run_result r = run_program(MV_ZQCONV_BIN, {"--quantize", b.name, "out.zq"}, "", dir);
        EXPECT_TRUE(one_line_refusal(r)) << b.name << ": " << r.status << " " << r.err;
        EXPECT_NE(r.err.find("not a valid PNG file"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(dir + "/out.zq"));
    }
}

// ---- the command line ----

TEST(Zqconv, HelpAndVersionGoToStandardOutputAndBadUsageIsStatusTwo) {
    std::string dir = make_temp_dir("zqconv-usage");
    for (const char *opt : {"--help", "-h"}) {
        run_result r = run_program(MV_ZQCONV_BIN, {opt}, "", dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const char *word : {"--quantize", "--no-dither", "--colours", "--palette=FILE", "--background", "--fit",
                                 "--from", "--to", "--first-16", "whole factor", "area", "Exit status"})
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    // --quantise is --quantize.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 8 * 8; i++) rgb.insert(rgb.end(), {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(i), 7});
    ASSERT_TRUE(write_png_pixels(dir + "/colours.png", 8, 8, PNG_FORMAT_RGB, rgb));
    run_result q = run_program(MV_ZQCONV_BIN, {"--quantise", "--colours=4", "colours.png", "q.zq"}, "", dir);
    EXPECT_EQ(q.status, 0) << q.err;
    EXPECT_NE(q.out.find("4 colours"), std::string::npos) << q.out;
    unlink((dir + "/q.zq").c_str());
    run_result v = run_program(MV_ZQCONV_BIN, {"--version"}, "", dir);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("zqconv ", 0), 0u) << v.out;

    ASSERT_TRUE(write_png_pixels(dir + "/a.png", 1, 1, PNG_FORMAT_GRAY, {7}));
    const std::vector<std::string> bad[] = {
        {}, {"a.png"}, {"a.png", "b.zq", "c.zq"}, {"--nonsense", "a.png", "b.zq"},
        {"--colours", "1", "--quantize", "a.png", "b.zq"}, {"--colours=17", "-q", "a.png", "b.zq"},
        {"-c", "x", "-q", "a.png", "b.zq"}, {"--colours", "4", "a.png", "b.zq"}, {"--fit", "a.png", "b.zq"},
        {"--background", "12345", "-q", "a.png", "b.zq"}, {"--palette", "x.hex", "a.png", "b.zq"},
        {"--palette", "--quantize", "a.rgb", "b.gpl"}, {"--from", "gpl", "a.png", "b.zq"},
        {"--palette", "--from", "bmp", "a.rgb", "b.gpl"}, {"--palette", "a.doc", "b.gpl"},
        {"-q", "a.zq", "b.png"}, {"a.png", "b.png"}, {"--colours"},
    };
    for (const auto &args : bad) {
        run_result r = run_program(MV_ZQCONV_BIN, args, "", dir);
        std::string shown;
        for (const auto &a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.rfind("zqconv: ", 0), 0u) << shown << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << shown;
    }
    EXPECT_FALSE(file_exists(dir + "/b.zq"));
}

TEST(Zqconv, APaletteGoesToStandardOutputAndComesFromStandardInputAsDash) {
    std::string dir = make_temp_dir("zqconv-dash");
    write_file(dir + "/pic.zq", read_file(MV_SAMPLE_ZQ));
    // The bytes a file would get, on standard output alone.
    ASSERT_EQ(run_program(MV_ZQCONV_BIN, {"--palette", "--to=txt", "pic.zq", "line.txt"}, "", dir).status, 0);
    run_result r = run_program(MV_ZQCONV_BIN, {"--palette", "--to=txt", "pic.zq", "-"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, read_file(dir + "/line.txt"));
    EXPECT_EQ(r.out.rfind("G:FullPalette(", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(file_exists(dir + "/-"));
    // From standard input; what a conversion tells goes to standard error
    // when standard output carries the palette.
    r = run_program(MV_ZQCONV_BIN, {"--palette", "--from=hex", "--to=gpl", "-", "-"}, "ff0000\n00ff00\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("GIMP Palette\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("255   0   0"), std::string::npos) << r.out;
    r = run_program(MV_ZQCONV_BIN, {"--palette", "--from=hex", "--to=txt", "-", "-"}, "ff0000\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("G:FullPalette(0F0", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "standard output: 1 entries; entries 1 to 15 are black\n");
    r = run_program(MV_ZQCONV_BIN, {"--palette", "--from=hex", "--to=txt", "-", "-"}, "not a colour\n", dir);
    EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
    EXPECT_EQ(r.err.rfind("zqconv: standard input: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    // Without a format, or into a picture: bad usage.
    for (auto args : {std::vector<std::string>{"--palette", "pic.zq", "-"}, {"--palette", "--to=zq", "pic.zq", "-"},
                      {"--palette", "-", "out.gpl"}}) {
        r = run_program(MV_ZQCONV_BIN, args, "", dir);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(Zqconv, ClosedStandardOutputAndErrorNeverReachThePicture) {
    std::string dir = make_temp_dir("zqconv-closed");
    // A quantized import prints its quality on standard output: with 1 and 2
    // closed, the output file must not take their numbers and the text.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 40 * 30; i++) rgb.insert(rgb.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i), 99});
    ASSERT_TRUE(write_png_pixels(dir + "/in.png", 40, 30, PNG_FORMAT_RGB, rgb));
    run_result r = run_program("/bin/sh", {"-c", "exec \"$0\" \"$@\" >&- 2>&-", MV_ZQCONV_BIN, "-q", "in.png", "out.zq"},
                               "", dir);
    ASSERT_EQ(r.status, 0);
    std::string bytes = read_file(dir + "/out.zq");
    EXPECT_EQ(bytes.find("quality"), std::string::npos);
    auto pic = read_zq(dir + "/out.zq");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, 40);
    EXPECT_EQ(pic->height, 30);

    // A refusal with them closed leaves no output and still says status 1.
    write_file(dir + "/text.png", "not a PNG");
    r = run_program("/bin/sh", {"-c", "exec \"$0\" \"$@\" >&- 2>&-", MV_ZQCONV_BIN, "text.png", "t.zq"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(file_exists(dir + "/t.zq"));
}

TEST(Zqconv, ManualPageFormatsWithoutWarnings) {
    if (system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
    std::string page = std::string(MV_SOURCE_DIR) + "/docs/man/zqconv.1";
    ASSERT_TRUE(file_exists(page));
    run_result r = run_program("/bin/sh", {"-c", "MANWIDTH=80 man --warnings -l \"$0\" >/dev/null", page}, "",
                               make_temp_dir("zqconv-man"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
