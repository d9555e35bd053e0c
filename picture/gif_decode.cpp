// SPDX-License-Identifier: GPL-3.0-or-later
// GIF through giflib (picture_decode.h), in the module zqconv-gif.so: the
// first image, laid on the logical screen (what it does not cover is
// transparent, as are pixels of its transparent index). Before giflib is
// opened the blocks are walked without decoding, to count the frames and to
// find a file that ends inside a block; frames are counted up to
// PICTURE_FRAMES_COUNTED and only the first is decoded.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "picture/decode_support.h"

namespace {

struct gif_walk {
    uint32_t frames = 0;
    bool cut = false;  // the file ends inside a block
};

// The screen (13 bytes), its colour table, then blocks to the trailer 3B:
// images (2C: 9 bytes, a local table when flag 0x80 of the last says so,
// the LZW code size, sub-blocks to an empty one) and extensions (21, a
// label, sub-blocks). Bytes of no block are passed, as giflib passes them.
gif_walk walk(const uint8_t *d, size_t n) {
    gif_walk g;
    auto sub_blocks = [&](size_t at) -> size_t {  // the offset after them, or 0 when cut
        for (;;) {
            if (at >= n) return 0;
            const size_t k = d[at];
            at += 1 + k;
            if (k == 0) return at <= n ? at : 0;
        }
    };
    g.cut = true;
    if (n < 13) return g;
    size_t at = 13;
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);
    while (at < n) {
        const uint8_t kind = d[at];
        if (kind == 0x3B) break;
        if (kind == 0x2C) {
            if (at + 11 > n) return g;
            size_t body = at + 10;
            if (d[at + 9] & 0x80) body += 3u << ((d[at + 9] & 7) + 1);
            if (body >= n || !(at = sub_blocks(body + 1))) return g;
            if (g.frames < PICTURE_FRAMES_COUNTED) g.frames++;
        } else if (kind == 0x21) {
            if (!(at = sub_blocks(at + 2))) return g;
        } else {
            at++;
        }
    }
    // At the trailer, or at the end with no trailer (which giflib passes).
    g.cut = at > n;
    return g;
}

struct memory_reader {
    const uint8_t *d;
    size_t n, at;
};

int read_memory(GifFileType *gif, GifByteType *out, int len) {
    auto *r = static_cast<memory_reader *>(gif->UserData);
    const size_t k = len < 0 ? 0 : static_cast<size_t>(len) < r->n - r->at ? static_cast<size_t>(len) : r->n - r->at;
    if (k) std::memcpy(out, r->d + r->at, k);
    r->at += k;
    return static_cast<int>(k);
}

void fail_gif(picture_decode_call *c, int error) {
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON)
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid GIF file (it ends before its last row)");
    else if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
        decode_fail(c, PICTURE_DECODE_NO_MEMORY, "out of memory");
    else {
        const char *why = GifErrorString(error);
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid GIF file (%s)", why ? why : "giflib refused it");
    }
}

// The first image's rows into the sink; the canvas is cw x ch.
void first_image(picture_decode_call *c, GifFileType *gif, int transparent, uint32_t cw, uint32_t ch) {
    const GifImageDesc &img = gif->Image;
    const ColorMapObject *map = img.ColorMap ? img.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !map->Colors) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid GIF file (it has no colour table)");
        return;
    }
    const uint32_t left = static_cast<uint32_t>(img.Left), top = static_cast<uint32_t>(img.Top);
    const uint32_t w = static_cast<uint32_t>(img.Width), h = static_cast<uint32_t>(img.Height);
    std::vector<GifPixelType> line(w);
    std::vector<uint8_t> row(static_cast<size_t>(cw) * 4, 0);
    std::vector<uint8_t> covered(ch, 0);
    // The rows in the order they are stored: interlaced, every 8th from 0,
    // every 8th from 4, every 4th from 2, every 2nd from 1.
    std::vector<uint32_t> order;
    order.reserve(h);
    static const uint32_t START[4] = {0, 4, 2, 1}, STEP[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (img.Interlace ? 4 : 1); pass++)
        for (uint32_t y = img.Interlace ? START[pass] : 0; y < h; y += img.Interlace ? STEP[pass] : 1) order.push_back(y);
    for (uint32_t y : order) {
        if (DGifGetLine(gif, line.data(), static_cast<int>(w)) == GIF_ERROR) {
            fail_gif(c, gif->Error);
            return;
        }
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < w; x++) {
            const int index = line[x];
            if (index == transparent) continue;
            if (index >= map->ColorCount) {
                decode_fail(c, PICTURE_DECODE_CORRUPT,
                            "not a valid GIF file (pixel (%u, %u) has colour index %d, beyond its colour table of %d)",
                            left + x, top + y, index, map->ColorCount);
                return;
            }
            uint8_t *px = row.data() + 4 * static_cast<size_t>(left + x);
            px[0] = map->Colors[index].Red, px[1] = map->Colors[index].Green, px[2] = map->Colors[index].Blue;
            px[3] = 255;
        }
        covered[top + y] = 1;
        if (!decode_rows(c, row.data(), top + y, 1, row.size())) return;
    }
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t yy = 0; yy < ch; yy++)
        if (!covered[yy] && !decode_rows(c, row.data(), yy, 1, row.size())) return;
}

void decode_gif(picture_decode_call *c) {
    const gif_walk g = walk(c->data, c->size);
    if (g.cut) {
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid GIF file (it ends inside a block)");
        return;
    }
    if (g.frames == 0) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid GIF file (it holds no image)");
        return;
    }
    memory_reader reader{c->data, c->size, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, read_memory, &error);
    if (!gif) {
        fail_gif(c, error);
        return;
    }
    int transparent = -1;
    for (bool done = false; !done;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            fail_gif(c, gif->Error);
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
                fail_gif(c, gif->Error);
                break;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    fail_gif(c, gif->Error);
                    done = true;
                    break;
                }
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                fail_gif(c, gif->Error);
                break;
            }
            const GifImageDesc &img = gif->Image;
            if (img.Width <= 0 || img.Height <= 0 || img.Left < 0 || img.Top < 0) {
                decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid GIF file (its first image is empty)");
                break;
            }
            const uint32_t cw = std::max<uint32_t>(static_cast<uint32_t>(gif->SWidth),
                                                   static_cast<uint32_t>(img.Left + img.Width));
            const uint32_t ch = std::max<uint32_t>(static_cast<uint32_t>(gif->SHeight),
                                                   static_cast<uint32_t>(img.Top + img.Height));
            uint32_t least_w, least_h;
            if (decode_header(c, cw, ch, g.frames, &least_w, &least_h) && decode_start(c, cw, ch))
                first_image(c, gif, transparent, cw, ch);
            break;
        } else {
            decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid GIF file (it holds no image)");
            break;
        }
    }
    DGifCloseFile(gif, &error);
}

}  // namespace

extern "C" PICTURE_DECODER_ENTRY void zqconv_decode_gif_v1(picture_decode_call *call) {
    decode_gif(call);
}
