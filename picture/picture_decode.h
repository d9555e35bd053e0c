// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between zqconv and the decoder of each picture format: a decoder
// takes the file's bytes, tells the picture's size and asks the sink how
// far it may scale it down, then hands over rows of 8-bit RGBA. The
// decoders of JPEG, WebP, TIFF and GIF live in modules of their own
// (zqconv-jpeg.so...) that load only for their format, or are linked in
// (Windows, the fuzz targets, the tests), so only plain C crosses here.
// BMP, TGA and QOI are read by small readers of the program's own.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What a decoder ends with; the line in the call says more.
enum picture_decode_code {
    PICTURE_DECODE_OK = 0,
    PICTURE_DECODE_CORRUPT,      // the file breaks its format
    PICTURE_DECODE_TRUNCATED,    // the file ends before the picture does
    PICTURE_DECODE_UNSUPPORTED,  // a valid file of a kind not read (a colour model, a compression...)
    PICTURE_DECODE_LIMIT,        // past a bound on the work a picture may ask for (scans, tiles)
    PICTURE_DECODE_NO_MEMORY,
    PICTURE_DECODE_REFUSED,      // the sink refused it (its own reason stands)
};

struct picture_header {
    uint32_t width, height;  // the picture's own size, each at least 1
    uint32_t frames;         // frames in the file (1 a still; counted up to PICTURE_FRAMES_COUNTED)
};

// Frames are counted no further than this.
#define PICTURE_FRAMES_COUNTED 65535u

struct picture_sink {
    void *ctx;
    // The size, before any row. 0: refused (the decoder stops with
    // PICTURE_DECODE_REFUSED). Otherwise *least_w x *least_h is the
    // smallest size the decoder may scale the picture down to (its own
    // size when it is not to be scaled): a decoder that can scale cheaply
    // may give its rows at any size from that up to the picture's own.
    int (*header)(void *ctx, const struct picture_header *h, uint32_t *least_w, uint32_t *least_h);
    // The size the rows come at, once, after header and before any row.
    int (*start)(void *ctx, uint32_t w, uint32_t h);
    // count rows of w pixels, 4 bytes each (red, green, blue, alpha), the
    // first at row y, each stride bytes after the one before. Rows may come
    // in any order, each once. 0: stop (PICTURE_DECODE_REFUSED).
    int (*rows)(void *ctx, const uint8_t *rgba, uint32_t y, uint32_t count, size_t stride);
};

struct picture_decode_call {
    const uint8_t *data;  // the whole file
    size_t size;
    const struct picture_sink *sink;
    enum picture_decode_code code;  // out
    char message[200];    // out: when not OK, what is wrong, in a few words (no line end)
};

typedef void (*picture_decoder)(struct picture_decode_call *call);

// The modules' entries, one per format, each in its own module (whose
// other names stay hidden).
#if defined(__ELF__)
#define PICTURE_DECODER_ENTRY __attribute__((visibility("default")))
#else
#define PICTURE_DECODER_ENTRY
#endif
#define PICTURE_JPEG_ENTRY "zqconv_decode_jpeg_v1"
#define PICTURE_WEBP_ENTRY "zqconv_decode_webp_v1"
#define PICTURE_TIFF_ENTRY "zqconv_decode_tiff_v1"
#define PICTURE_GIF_ENTRY "zqconv_decode_gif_v1"

void zqconv_decode_jpeg_v1(struct picture_decode_call *call);
void zqconv_decode_webp_v1(struct picture_decode_call *call);
void zqconv_decode_tiff_v1(struct picture_decode_call *call);
void zqconv_decode_gif_v1(struct picture_decode_call *call);

// The small formats, always in the program.
void picture_decode_bmp(struct picture_decode_call *call);
void picture_decode_tga(struct picture_decode_call *call);
void picture_decode_qoi(struct picture_decode_call *call);

#ifdef __cplusplus
}
#endif
