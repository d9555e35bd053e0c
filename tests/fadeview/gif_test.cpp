// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's GIFs read back by independent decoders (giflib, Pillow,
// ImageMagick, gifsicle): at every step's moment the screen shows exactly
// that step's image under that step's palette, and the GIF lasts as long as
// the steps (a decoder that is not installed is skipped); steps longer than
// a GIF frame's delay can hold.
#include <unistd.h>

#include <sstream>

#include "fadeview/frames.h"
#include "fadeview_support.h"

namespace {

const char PYTHON[] = "/usr/bin/python3";
const char CONVERT[] = "/usr/bin/convert";
const char IDENTIFY[] = "/usr/bin/identify";
const char GIFSICLE[] = "/usr/bin/gifsicle";

// Composites every frame with Pillow; writes the screens one after another
// as RGB to argv[2] and prints each frame's duration in milliseconds.
const char PILLOW_DUMP[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "out = open(sys.argv[2], 'wb')\n"
    "d = []\n"
    "for i in range(im.n_frames):\n"
    "    im.seek(i)\n"
    "    out.write(im.convert('RGB').tobytes())\n"
    "    d.append(str(im.info.get('duration', 0)))\n"
    "print(' '.join(d))\n";

// One GIF to check: the script, its pictures and the expected screens.
struct gif_case {
    std::string name;
    std::string gif;  // path
    int step_ms;
    std::vector<std::vector<uint8_t>> screens;  // per step, 640 x 400 RGB
};

// What fadeview's frame model says each step shows, as RGB.
std::vector<std::vector<uint8_t>> expected_screens(const std::string &dir, const std::string &script) {
    std::string bytes = read_file(dir + "/" + script);
    fv_script s;
    fv_read_script(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &s);
    fv_pictures p;
    std::vector<std::string> warnings;
    fv_load_script_pictures(s, dir, &p, &warnings);
    std::vector<std::vector<uint8_t>> out;
    for (const fv_frame &fr : s.frames) {
        const zq_picture *pic = fv_frame_picture(p, fr);
        uint8_t levels[FV_ENTRIES][3];
        fv_frame_levels(fr, pic, levels);
        std::vector<uint8_t> rgb(static_cast<size_t>(GIF_W) * GIF_H * 3);
        for (int y = 0; y < GIF_H; y++)
            for (int x = 0; x < GIF_W; x++) {
                int k = !pic ? x / 40 : x < pic->width && y < pic->height ? pic->pixels[y][x] : 0;
                for (int c = 0; c < 3; c++) rgb[(static_cast<size_t>(y) * GIF_W + x) * 3 + c] = 17 * levels[k][c];
            }
        out.push_back(std::move(rgb));
    }
    return out;
}

// A second picture: 200 x 120, bands of every palette number, its own palette.
std::string small_picture() {
    static zq_picture pic;
    pic.width = 200;
    pic.height = 120;
    for (int k = 0; k < 16; k++)
        for (int c = 0; c < 3; c++) pic.palette[k][c] = static_cast<uint8_t>((k * (c + 3)) & 15);
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++) pic.pixels[y][x] = static_cast<uint8_t>((x / 9 + y / 7) & 15);
    std::vector<uint8_t> b = zq_encode(pic);
    return std::string(b.begin(), b.end());
}

const std::vector<gif_case> &cases() {
    static std::vector<gif_case> all = [] {
        std::vector<gif_case> v;
        std::string dir = folder_with_sample("fv-decoders");
        // The fades as morventa writes them: black in and out (their meeting
        // steps look the same), white in and out, a palette change, a
        // negative step count, a snapshot.
        morventa_session(dir, "b06\rin\rb15\rout\rw04\r\rw13\r\ro6161p4\rchange\rb1-5\rneg\rxsnap\r");
        // Pictures that change: the sample, a smaller one, one that cannot
        // be read (the swatch strip), the graphics switched off, the sample
        // again under its own palette.
        write_file(dir + "/small.zq", small_picture());
        const std::string D = "000111222333444555666777888999AAABBBCCCDDDEEEFFF";
        const std::string E = "F00E11D22C33B44A55966877788699A5AB4BC3CD2DE1EF0F";
        write_file(dir + "/pics.mml", "g:zq(sample.zq);\r\nG:FullPalette(" + D + ");\r\np:r;\r\nG:FullPalette(" + E +
                                          ");\r\np:r;\r\ng:zq(small.zq);\r\np:r;\r\nG:FullPalette(" + D +
                                          ");\r\np:r;\r\ng:zq(gone.zq);\r\np:r;\r\nG:GRAPHIC-SWITCH(0);\r\np:r;\r\n"
                                          "G:GRAPHIC-SWITCH(1);\r\ng:zq(sample.zq);\r\np:r;\r\np:r;\r\n");
        struct run {
            const char *name, *script, *gif;
            int step_ms;
        };
        for (const run &r : {run{"fades, 30 ms", "sample.mml", "fades.gif", 30},
                             run{"fades, 4 ms (steps of no hundredths)", "sample.mml", "quick.gif", 4},
                             run{"pictures, 20 ms", "pics.mml", "pics.gif", 20}}) {
            run_result res = fadeview(dir, {r.script, "-o", r.gif, "--step-ms", std::to_string(r.step_ms)});
            EXPECT_EQ(res.status, 0) << res.err;
            v.push_back(gif_case{r.name, dir + "/" + r.gif, r.step_ms, expected_screens(dir, r.script)});
        }
        return v;
    }();
    return all;
}

// Every step's moment shows that step's screen; the whole lasts the steps' time.
void expect_steps_shown(const gif_file &g, const gif_case &c) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(g.ok);
    ASSERT_FALSE(c.screens.empty());
    EXPECT_EQ(total_cs(g), (static_cast<long long>(c.screens.size()) * c.step_ms + 5) / 10);
    std::vector<const gif_frame *> shown = frames_by_step(g, c.step_ms, c.screens.size());
    for (size_t i = 0; i < c.screens.size(); i++) {
        if ((static_cast<long long>(i + 1) * c.step_ms + 5) / 10 == (static_cast<long long>(i) * c.step_ms + 5) / 10)
            continue;  // a step of no hundredths is never on screen
        ASSERT_NE(shown[i], nullptr) << "step " << i;
        EXPECT_TRUE(shown[i]->rgb == c.screens[i]) << "step " << i;
    }
}

// Frames of w x h RGB screens read one after another from a file, with delays.
gif_file screens_from(const std::string &rgb_path, const std::vector<int> &delays_cs) {
    gif_file g;
    std::string all = read_file(rgb_path);
    const size_t one = static_cast<size_t>(GIF_W) * GIF_H * 3;
    if (all.size() != one * delays_cs.size()) return g;
    for (size_t i = 0; i < delays_cs.size(); i++)
        g.frames.push_back(gif_frame{std::vector<uint8_t>(all.begin() + i * one, all.begin() + (i + 1) * one),
                                     delays_cs[i]});
    g.ok = true;
    g.width = GIF_W;
    g.height = GIF_H;
    return g;
}

std::vector<int> numbers_in(const std::string &text, int divide) {
    std::vector<int> v;
    std::istringstream in(text);
    for (int n; in >> n;) v.push_back(n / divide);
    return v;
}

TEST(GifDecoders, Giflib) {
    for (const gif_case &c : cases()) expect_steps_shown(decode_gif(c.gif), c);
}

TEST(GifDecoders, Pillow) {
    if (access(PYTHON, X_OK) != 0 || run_program(PYTHON, {"-c", "import PIL"}, "", "/").status != 0)
        GTEST_SKIP() << "no Pillow for " << PYTHON;
    for (const gif_case &c : cases()) {
        std::string rgb = c.gif + ".pil.rgb";
        run_result r = run_program(PYTHON, {"-c", PILLOW_DUMP, c.gif, rgb}, "", "/");
        ASSERT_EQ(r.status, 0) << r.err;
        expect_steps_shown(screens_from(rgb, numbers_in(r.out, 10)), c);
        unlink(rgb.c_str());
    }
}

TEST(GifDecoders, ImageMagick) {
    if (access(CONVERT, X_OK) != 0 || access(IDENTIFY, X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
    for (const gif_case &c : cases()) {
        std::string rgb = c.gif + ".im.rgb";
        run_result r = run_program(CONVERT, {c.gif, "-coalesce", "-depth", "8", "rgb:" + rgb}, "", "/");
        ASSERT_EQ(r.status, 0) << r.err;
        run_result d = run_program(IDENTIFY, {"-format", "%T\n", c.gif}, "", "/");
        ASSERT_EQ(d.status, 0) << d.err;
        expect_steps_shown(screens_from(rgb, numbers_in(d.out, 1)), c);
        unlink(rgb.c_str());
    }
}

// gifsicle's optimiser works on the screens it decodes; what it writes from
// them, read back, must show the same.
TEST(GifDecoders, Gifsicle) {
    if (access(GIFSICLE, X_OK) != 0) GTEST_SKIP() << "no gifsicle";
    for (const gif_case &c : cases()) {
        std::string again = c.gif + ".gifsicle.gif";
        run_result r = run_program(GIFSICLE, {"-O2", c.gif, "-o", again}, "", "/");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        expect_steps_shown(decode_gif(again), c);
        unlink(again.c_str());
    }
}

// A GIF delay holds at most 655.35 s: longer steps, and runs of steps that
// look the same, go on in frames that add up to their time.
TEST(GifTiming, StepsLongerThanADelayHolds) {
    std::string dir = folder_with_sample("fv-long");
    const std::string D = "000111222333444555666777888999AAABBBCCCDDDEEEFFF", B(48, '0');
    write_file(dir + "/s.mml", "g:zq(sample.zq);\r\nG:FullPalette(" + B + ");\r\np:r;\r\nG:FullPalette(" + D +
                                   ");\r\np:r;\r\np:r;\r\np:r;\r\nG:FullPalette(" + B + ");\r\np:r;\r\n");
    const std::vector<std::string> fields = {B, D, D, D, B};
    for (int ms : {655350, 655360, 1000000, 3600000}) {
        SCOPED_TRACE(std::to_string(ms) + " ms a step");
        run_result r = fadeview(dir, {"s.mml", "-o", "a.gif", "--no-loop", "-s", std::to_string(ms)});
        ASSERT_EQ(r.status, 0) << r.err;
        gif_file g = decode_gif(dir + "/a.gif");
        ASSERT_TRUE(g.ok);
        EXPECT_EQ(total_cs(g), 5LL * ms / 10);
        for (const gif_frame &f : g.frames) {
            EXPECT_GT(f.delay_cs, 0);
            EXPECT_LE(f.delay_cs, 65535);
        }
        std::vector<const gif_frame *> shown = frames_by_step(g, ms, fields.size());
        for (size_t i = 0; i < fields.size(); i++) {
            ASSERT_NE(shown[i], nullptr);
            EXPECT_TRUE(shows_picture(*shown[i], sample_picture(), fields[i])) << "step " << i;
        }
    }
}

// More runs than one batch of frames holds, each step its own palette and
// some palettes coming again: every frame the step's, in order.
TEST(GifTiming, ManyRunsAcrossBatches) {
    std::string dir = folder_with_sample("fv-many");
    const int STEPS = 700;
    std::vector<std::string> fields;
    std::string script = "g:zq(sample.zq);\r\n";
    for (int i = 0; i < STEPS; i++) {
        std::string f;
        for (int k = 0; k < 16; k++)
            for (int c = 0; c < 3; c++) f += "0123456789ABCDEF"[(i % 37 + k * (c + 1) + (k == 0 ? i / 37 : 0)) % 16];
        fields.push_back(f);
        script += "G:FullPalette(" + f + ");\r\np:r;\r\n";
    }
    write_file(dir + "/s.mml", script);
    run_result r = fadeview(dir, {"s.mml", "-o", "a.gif", "-s", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t at = 0;
    int wrong = 0;
    gif_file g = decode_gif_each(dir + "/a.gif", [&](const gif_frame &f) {
        if (at >= fields.size() || f.delay_cs != 1) return false;
        wrong += !shows_picture(f, sample_picture(), fields[at++]);
        return true;
    });
    EXPECT_TRUE(g.ok);
    EXPECT_EQ(at, fields.size());
    EXPECT_EQ(wrong, 0);
}

}  // namespace
