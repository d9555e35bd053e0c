// SPDX-License-Identifier: GPL-3.0-or-later
// plain_gif SCRIPT OUT.gif [STEP_MS]: the benchmarks' reference GIF of a
// script, written with giflib the plain way: every step one whole 640 x 400
// frame with its own colour table, nothing merged or left out. It is what
// an optimiser such as gifsicle is given, to set fadeview's GIFs beside.
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fadeview/frames.h"
#include "fadeview/gif_out.h"
#include "platform/machine/screen.h"

// Loads the script and its pictures, then for each frame computes the 16 colour levels, draws the
// picture into the in-process screen and copies its pixels out row by row. The ok flag gates each
// write, so the first failure stops the output, while the map is still freed and the file still
// closed. It returns 2 for bad usage, 1 when loading or writing fails, and 0 otherwise.
int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plain_gif SCRIPT OUT.gif [STEP_MS]\n");
        return 2;
    }
    const int step_ms = argc > 3 ? std::atoi(argv[3]) : 50;
    fv_script s;
    std::string why;
    if (!fv_load_script(argv[1], &s, &why)) {
        std::fprintf(stderr, "plain_gif: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    fv_pictures p;
    std::vector<std::string> warnings;
    fv_load_script_pictures(s, fv_dir_of(argv[1]), &p, &warnings);
    int err = 0;
    GifFileType *g = EGifOpenFileName(argv[2], false, &err);
    if (!g) {
        std::fprintf(stderr, "plain_gif: %s: %s\n", argv[2], GifErrorString(err));
        return 1;
    }
    EGifSetGifVersion(g, true);
    ColorMapObject *map = GifMakeMapObject(16, nullptr);
    bool ok = EGifPutScreenDesc(g, SCREEN_W, SCREEN_H, 4, 0, nullptr) == GIF_OK;
    // The looping extension's data: sub-block id 1, then a 16-bit repeat count, low byte first,
    // where 0 means repeat without end.
    static const GifByteType LOOP[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(g, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(g, 3, LOOP) == GIF_OK &&
         EGifPutExtensionTrailer(g) == GIF_OK;
    gfx_block *screen = fv_screen()->gfx;
    for (size_t i = 0; ok && i < s.frames.size(); i++) {
        const fv_frame &fr = s.frames[i];
        uint8_t levels[FV_ENTRIES][3];
        fv_frame_levels(fr, fv_frame_picture(p, fr), levels);
        // Multiplying by 17 spreads levels 0..15 over 0..255: 8 gives 136 and 15 gives 255. The
        // one map can be refilled because EGifPutImageDesc writes it out as this frame's own table
        // before the next round.
        for (int k = 0; k < 16; k++)
            map->Colors[k] = GifColorType{static_cast<GifByteType>(17 * levels[k][0]),
                                          static_cast<GifByteType>(17 * levels[k][1]),
                                          static_cast<GifByteType>(17 * levels[k][2])};
        GraphicsControlBlock gcb{};
        gcb.DelayTime = fv_gif_delay_cs(static_cast<int>(i), step_ms);
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        fv_draw_image(fv_frame_picture(p, fr), screen);
        ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK &&
             EGifPutImageDesc(g, 0, 0, SCREEN_W, SCREEN_H, false, map) == GIF_OK;
        GifPixelType row[SCREEN_W];
        // The image descriptor promised SCREEN_H rows of SCREEN_W pixels, so that many must
        // follow.
        for (int y = 0; ok && y < SCREEN_H; y++) {
            for (int x = 0; x < SCREEN_W; x++) row[x] = screen->pixels[y][x];
            ok = EGifPutLine(g, row, SCREEN_W) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Closing writes the GIF trailer, so a failure here also means an incomplete file.
    if (EGifCloseFile(g, &err) != GIF_OK) ok = false;
    if (!ok) std::fprintf(stderr, "plain_gif: %s: cannot write it\n", argv[2]);
    return ok ? 0 : 1;
}
