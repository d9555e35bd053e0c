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

struct gif_frame {
    uint8_t colours[16][3];        // local colour table, R G B
    std::vector<uint8_t> pixels;   // 640 x 400 indices
    int delay_cs;
};
struct gif_file {
    bool ok = false;
    int width = 0, height = 0;
    bool loops = false;            // NETSCAPE2.0 extension present
    std::vector<gif_frame> frames;
};

inline gif_file decode_gif(const std::string &path) {
    gif_file out;
    int err = 0;
    GifFileType *g = DGifOpenFileName(path.c_str(), &err);
    if (!g) return out;
    if (DGifSlurp(g) != GIF_OK) {
        DGifCloseFile(g, &err);
        return out;
    }
    out.width = g->SWidth;
    out.height = g->SHeight;
    for (int i = 0; i < g->ImageCount; i++) {
        const SavedImage &im = g->SavedImages[i];
        for (int e = 0; e < im.ExtensionBlockCount; e++) {
            const ExtensionBlock &b = im.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char *>(b.Bytes), 11) == "NETSCAPE2.0")
                out.loops = true;
        }
        gif_frame f{};
        const ColorMapObject *map = im.ImageDesc.ColorMap;
        if (!map || map->ColorCount != 16 || im.ImageDesc.Width != g->SWidth || im.ImageDesc.Height != g->SHeight) {
            DGifCloseFile(g, &err);
            return out;
        }
        for (int k = 0; k < 16; k++) {
            f.colours[k][0] = map->Colors[k].Red;
            f.colours[k][1] = map->Colors[k].Green;
            f.colours[k][2] = map->Colors[k].Blue;
        }
        f.pixels.assign(im.RasterBits, im.RasterBits + static_cast<size_t>(g->SWidth) * g->SHeight);
        GraphicsControlBlock gcb{};
        f.delay_cs = DGifSavedExtensionToGCB(g, i, &gcb) == GIF_OK ? gcb.DelayTime : -1;
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(g, &err);
    out.ok = true;
    return out;
}

// Every palette field of FullPalette commands in the script, in order.
inline std::vector<std::string> script_fields(const std::string &script) {
    std::vector<std::string> v;
    for (size_t p = 0; (p = script.find("FullPalette(", p)) != std::string::npos; p += 12)
        v.push_back(script.substr(p + 12, 48));
    return v;
}

inline int hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The colour table a field gives: entry k red, green, blue from digits 3k+1, 3k, 3k+2, as 17 v.
inline void expect_colours(const gif_frame &f, const std::string &field) {
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(f.colours[k][0], 17 * hex(field[3 * k + 1])) << "entry " << k << " red, field " << field;
        EXPECT_EQ(f.colours[k][1], 17 * hex(field[3 * k])) << "entry " << k << " green";
        EXPECT_EQ(f.colours[k][2], 17 * hex(field[3 * k + 2])) << "entry " << k << " blue";
    }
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

// Pixels of a frame are the picture's palette numbers (0 outside it).
inline bool pixels_are_picture(const gif_frame &f, const zq_picture &pic) {
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) {
            uint8_t want = x < pic.width && y < pic.height ? pic.pixels[y][x] : 0;
            if (f.pixels[static_cast<size_t>(y) * 640 + x] != want) return false;
        }
    return true;
}

// Pixels of a frame are the swatch strip: entry x / 40.
inline bool pixels_are_strip(const gif_frame &f) {
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            if (f.pixels[static_cast<size_t>(y) * 640 + x] != x / 40) return false;
    return true;
}
