// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the fadeview tests: scripts made by morventa in headless
// sessions, GIFs decoded back with giflib, the palette fields of a script.
#pragma once
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/zq_format.h"
#include "support/test_support.h"

constexpr int GIF_W = 640, GIF_H = 400;

struct gif_frame {
    std::vector<uint8_t> rgb;  // 640 x 400 x 3: the screen once this frame is drawn
    int delay_cs;
};
struct gif_file {
    bool ok = false;
    int width = 0, height = 0;
    bool loops = false;            // NETSCAPE2.0 extension present
    std::vector<gif_frame> frames;
};

// Decodes a GIF with giflib and puts each frame over the ones before it, as
// a viewer shows it (transparency, the four disposal methods); each screen
// goes to take as it is made (false stops).
template <class F>
inline gif_file decode_gif_each(const std::string &path, F take) {
    gif_file out;
    int err = 0;
    GifFileType *g = DGifOpenFileName(path.c_str(), &err);
    if (!g) return out;
    if (DGifSlurp(g) != GIF_OK || g->SWidth != GIF_W || g->SHeight != GIF_H) {
        DGifCloseFile(g, &err);
        return out;
    }
    out.width = g->SWidth;
    out.height = g->SHeight;
    std::vector<uint8_t> canvas(static_cast<size_t>(GIF_W) * GIF_H * 3), saved;
    for (int i = 0; i < g->ImageCount; i++) {
        const SavedImage &im = g->SavedImages[i];
        for (int e = 0; e < im.ExtensionBlockCount; e++) {
            const ExtensionBlock &b = im.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char *>(b.Bytes), 11) == "NETSCAPE2.0")
                out.loops = true;
        }
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        bool has_gcb = DGifSavedExtensionToGCB(g, i, &gcb) == GIF_OK;
        const GifImageDesc &d = im.ImageDesc;
        const ColorMapObject *map = d.ColorMap ? d.ColorMap : g->SColorMap;
        if (!map || d.Left + d.Width > GIF_W || d.Top + d.Height > GIF_H) {
            DGifCloseFile(g, &err);
            return out;
        }
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++) {
                int v = im.RasterBits[static_cast<size_t>(y) * d.Width + x];
                if (v == gcb.TransparentColor) continue;
                if (v >= map->ColorCount) {
                    DGifCloseFile(g, &err);
                    return out;
                }
                uint8_t *c = &canvas[(static_cast<size_t>(d.Top + y) * GIF_W + d.Left + x) * 3];
                c[0] = map->Colors[v].Red, c[1] = map->Colors[v].Green, c[2] = map->Colors[v].Blue;
            }
        if (!take(gif_frame{canvas, has_gcb ? gcb.DelayTime : 0})) break;
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < d.Height; y++)
                std::fill_n(&canvas[(static_cast<size_t>(d.Top + y) * GIF_W + d.Left) * 3], d.Width * 3, 0);
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) canvas = saved;
    }
    DGifCloseFile(g, &err);
    out.ok = true;
    return out;
}

// The same, every screen kept.
inline gif_file decode_gif(const std::string &path) {
    std::vector<gif_frame> frames;
    gif_file g = decode_gif_each(path, [&](gif_frame f) {
        frames.push_back(std::move(f));
        return true;
    });
    g.frames = std::move(frames);
    return g;
}

// The frame each of n steps of step_ms shows: the one on screen at the
// step's start, the start rounded to hundredths as the GIF's delays are;
// null for a step that rounds to no time, or when the GIF has ended.
inline std::vector<const gif_frame *> frames_by_step(const gif_file &g, int step_ms, size_t n) {
    std::vector<const gif_frame *> v;
    for (size_t i = 0; i < n; i++) {
        long long start = (static_cast<long long>(i) * step_ms + 5) / 10;
        long long end = (static_cast<long long>(i + 1) * step_ms + 5) / 10;
        const gif_frame *at = nullptr;
        long long t = 0;
        for (const gif_frame &f : g.frames) {
            if (start < t + f.delay_cs) {
                at = &f;
                break;
            }
            t += f.delay_cs;
        }
        v.push_back(end > start ? at : nullptr);
    }
    return v;
}

inline long long total_cs(const gif_file &g) {
    long long t = 0;
    for (const gif_frame &f : g.frames) t += f.delay_cs;
    return t;
}

// Every palette field of FullPalette commands in the script, in order.
inline std::vector<std::string> script_fields(const std::string &script) {
    std::vector<std::string> v;
    for (size_t p = 0; (p = script.find("FullPalette(", p)) != std::string::npos; p += 12)
        v.push_back(script.substr(p + 12, 48));
    return v;
}

inline int hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The levels (red, green, blue by palette number) a field gives: entry k
// as digits 3k+1 (red), 3k (green), 3k+2 (blue).
struct field_levels {
    uint8_t v[16][3];
    explicit field_levels(const std::string &field) {
        for (int k = 0; k < 16; k++)
            v[k][0] = hex(field[3 * k + 1]), v[k][1] = hex(field[3 * k]), v[k][2] = hex(field[3 * k + 2]);
    }
};

// Whether a frame shows palette number number_at(x, y) of every pixel in
// the colours of levels (a level v as 17 v).
template <class F>
inline bool shows_numbers(const gif_frame &f, const uint8_t (&levels)[16][3], F number_at) {
    for (int y = 0; y < GIF_H; y++)
        for (int x = 0; x < GIF_W; x++) {
            int k = number_at(x, y);
            const uint8_t *c = &f.rgb[(static_cast<size_t>(y) * GIF_W + x) * 3];
            for (int ch = 0; ch < 3; ch++)
                if (c[ch] != 17 * levels[k][ch]) return false;
        }
    return true;
}

// A fresh folder holding the sample picture as sample.zq.
inline std::string folder_with_sample(const char *tag) {
    std::string dir = make_temp_dir(tag);
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    return dir;
}

// morventa on the sample picture in dir, appending to sample.mml, keys as standard input.
inline void morventa_session(const std::string &dir, const std::string &keys, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-msample.zq", "-osample.mml"};
    args.insert(args.end(), extra.begin(), extra.end());
    run_result r = run_program(MV_MORVENTA_BIN, args, keys + "q\r", dir);
    ASSERT_EQ(r.status, 0) << r.err;
}

inline run_result fadeview(const std::string &dir, const std::vector<std::string> &args,
                           const std::vector<std::string> &env = {}) {
    return run_program(MV_FADEVIEW_BIN, args, "", dir, env);
}

// The sample picture as decoded by the picture format module.
inline const zq_picture &sample_picture() {
    static zq_picture pic;
    static bool done = [] {
        std::string bytes = read_file(MV_SAMPLE_ZQ);
        std::string why;
        return zq_decode(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &pic, &why);
    }();
    EXPECT_TRUE(done);
    return pic;
}

// A frame shows the picture (palette number 0 outside it) under field.
inline bool shows_picture(const gif_frame &f, const zq_picture &pic, const std::string &field) {
    return shows_numbers(f, field_levels(field).v,
                         [&](int x, int y) { return x < pic.width && y < pic.height ? pic.pixels[y][x] : 0; });
}

// A frame shows the swatch strip (entry x / 40) under field.
inline bool shows_strip(const gif_frame &f, const std::string &field) {
    return shows_numbers(f, field_levels(field).v, [](int x, int) { return x / 40; });
}
