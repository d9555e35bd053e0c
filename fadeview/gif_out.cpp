// SPDX-License-Identifier: GPL-3.0-or-later
// GIF output. Only the colour table changes between frames, so each image's
// LZW code stream is made once by giflib in memory and then handed to giflib
// as precompressed code blocks (EGifPutCode) for every frame that shows it.
//
// GIF layout used: header "GIF89a", logical screen 640 x 400 without a
// global colour table, the NETSCAPE2.0 application extension when looping,
// then per frame a graphic control extension (delay), an image descriptor
// with a 16-entry local colour table, the code size 4 and the code blocks.
#include "fadeview/gif_out.h"

#include <gif_lib.h>

#include <cstring>
#include <map>
#include <vector>

#include "fadeview/out_file.h"
#include "platform/machine/screen.h"

namespace {

constexpr int GIF_BITS = 4;  // 16 colours

int mem_write(GifFileType *g, const GifByteType *b, int n) {
    auto *v = static_cast<std::vector<uint8_t> *>(g->UserData);
    v->insert(v->end(), b, b + n);
    return n;
}

int file_write(GifFileType *g, const GifByteType *b, int n) {
    return static_cast<int>(std::fwrite(b, 1, static_cast<size_t>(n), static_cast<std::FILE *>(g->UserData)));
}

std::string gif_error(int code) {
    const char *s = GifErrorString(code);
    return s ? s : "GIF error";
}

// The code blocks (each a length byte and its bytes, without the final empty
// block) of the plane's pixels as one 640 x 400 image of 16 colours.
bool compress_plane(const gfx_block *g, std::vector<uint8_t> *codes, std::string *why) {
    std::vector<uint8_t> bytes;
    int err = 0;
    GifFileType *gif = EGifOpen(&bytes, mem_write, &err);
    if (!gif) {
        *why = gif_error(err);
        return false;
    }
    ColorMapObject *map = GifMakeMapObject(1 << GIF_BITS, nullptr);
    bool ok = map && EGifPutScreenDesc(gif, SCREEN_W, SCREEN_H, GIF_BITS, 0, nullptr) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, SCREEN_W, SCREEN_H, false, map) == GIF_OK;
    size_t mark = bytes.size();  // after the code size byte that the descriptor wrote
    GifPixelType row[SCREEN_W];
    for (int y = 0; ok && y < SCREEN_H; y++) {
        std::memcpy(row, g->pixels[y], SCREEN_W);  // giflib masks the row in place
        ok = EGifPutLine(gif, row, SCREEN_W) == GIF_OK;
    }
    if (!ok) *why = gif_error(gif->Error);
    if (ok) {
        // Sub-blocks up to the empty one that ends the image.
        size_t i = mark;
        while (i < bytes.size() && bytes[i] != 0) i += 1 + bytes[i];
        if (i >= bytes.size()) {
            ok = false;
            *why = "the compressed image has no end";
        } else {
            codes->assign(bytes.begin() + static_cast<long>(mark), bytes.begin() + static_cast<long>(i));
        }
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &err);
    return ok;
}

}  // namespace

int fv_gif_delay_cs(int i, int step_ms) {
    long long a = static_cast<long long>(i) * step_ms, b = a + step_ms;
    return static_cast<int>((b + 5) / 10 - (a + 5) / 10);
}

bool fv_write_gif_stream(std::FILE *f, const fv_script &s, const fv_pictures &p, int first, int count,
                         const fv_gif_options &o, std::string *why) {
    if (count <= 0 || first < 0 || static_cast<size_t>(first + count) > s.frames.size()) {
        *why = "no frames to write";
        return false;
    }
    gfx_block *g = fv_screen();
    std::map<int, std::vector<uint8_t>> codes;  // by image (fv_frame_image)
    for (int i = first; i < first + count; i++) {
        int image = fv_frame_image(p, s.frames[i]);
        if (codes.count(image)) continue;
        fv_draw_image(fv_frame_picture(p, s.frames[i]), g);
        if (!compress_plane(g, &codes[image], why)) return false;
    }

    int err = 0;
    GifFileType *gif = EGifOpen(f, file_write, &err);
    if (!gif) {
        *why = gif_error(err);
        return false;
    }
    EGifSetGifVersion(gif, true);
    ColorMapObject *map = GifMakeMapObject(1 << GIF_BITS, nullptr);
    bool ok = map && EGifPutScreenDesc(gif, SCREEN_W, SCREEN_H, GIF_BITS, 0, nullptr) == GIF_OK;
    if (ok && o.loop) {
        static const GifByteType LOOP_FOREVER[3] = {1, 0, 0};  // sub-block 1, count 0
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, LOOP_FOREVER) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (int i = first; ok && i < first + count; i++) {
        const fv_frame &fr = s.frames[i];
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.DelayTime = fv_gif_delay_cs(i - first, o.step_ms);
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        uint8_t levels[FV_ENTRIES][3];
        fv_frame_levels(fr, fv_frame_picture(p, fr), levels);
        for (int k = 0; k < FV_ENTRIES; k++) {
            map->Colors[k].Red = static_cast<GifByteType>(17 * levels[k][0]);
            map->Colors[k].Green = static_cast<GifByteType>(17 * levels[k][1]);
            map->Colors[k].Blue = static_cast<GifByteType>(17 * levels[k][2]);
        }
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, SCREEN_W, SCREEN_H, false, map) == GIF_OK;
        const std::vector<uint8_t> &c = codes[fv_frame_image(p, fr)];
        bool firstblock = true;
        for (size_t j = 0; ok && j < c.size(); j += 1 + c[j]) {
            ok = (firstblock ? EGifPutCode(gif, GIF_BITS, &c[j]) : EGifPutCodeNext(gif, &c[j])) == GIF_OK;
            firstblock = false;
        }
        if (ok) ok = EGifPutCodeNext(gif, nullptr) == GIF_OK;
    }
    if (!ok) *why = gif_error(gif->Error ? gif->Error : E_GIF_ERR_WRITE_FAILED);
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &err) != GIF_OK && ok) {
        ok = false;
        *why = gif_error(err);
    }
    return ok;
}

bool fv_write_gif(const std::string &path, const fv_script &s, const fv_pictures &p, int first, int count,
                  const fv_gif_options &o, std::string *why) {
    fv_out out;
    if (!fv_out_open(&out, path, why)) return false;
    if (!fv_write_gif_stream(out.f, s, p, first, count, o, why)) {
        fv_out_abort(&out);
        return false;
    }
    return fv_out_commit(&out, why);
}
