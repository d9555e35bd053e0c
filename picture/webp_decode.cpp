// SPDX-License-Identifier: GPL-3.0-or-later
// WebP through libwebp (picture_decode.h), in the module zqconv-webp.so. A
// lossy picture to be fitted is scaled by libwebp while it decodes (its
// rescaler averages areas, row by row), so only the small picture is held;
// a lossless one comes whole, for the fit to look for whole factors. An
// animation gives its first frame, composed on its canvas, and its frame
// count.
#include <cstdlib>
#include <cstring>

#include <webp/decode.h>
#include <webp/demux.h>

#include "picture/decode_support.h"

namespace {

// Turns libwebp's status into the call's failure code and sentence. Every status without a case of
// its own is reported as broken data, so VP8_STATUS_OK must not be passed in.
void fail_status(picture_decode_call *c, VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid WebP file (it ends before its last row)");
        break;
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a WebP of a kind libwebp does not read");
        break;
    case VP8_STATUS_OUT_OF_MEMORY: decode_fail(c, PICTURE_DECODE_NO_MEMORY, "out of memory"); break;
    default: decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid WebP file (its data is broken)"); break;
    }
}

// Reads the file twice: a demuxer gives the canvas size and frame count for decode_header, then an
// animation decoder composes the first frame. Both work on the caller's bytes without copying
// them.
void decode_animation(picture_decode_call *c) {
    const WebPData data = {c->data, c->size};
    WebPDemuxState state;
    // The partial variant is used for its state: it tells a file that merely stops early from one
    // whose structure is wrong, which the failure below reports as truncated or corrupt.
    WebPDemuxer *demux = WebPDemuxPartial(&data, &state);
    if (!demux || state != WEBP_DEMUX_DONE) {
        if (demux) WebPDemuxDelete(demux);
        decode_fail(c, state == WEBP_DEMUX_PARSED_HEADER || state == WEBP_DEMUX_PARSING_HEADER
                           ? PICTURE_DECODE_TRUNCATED : PICTURE_DECODE_CORRUPT,
                    "not a valid WebP file (%s)",
                    state == WEBP_DEMUX_PARSE_ERROR ? "its animation is broken" : "it ends before its last frame");
        return;
    }
    const uint32_t w = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), h = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
    uint32_t frames = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
    // The three numbers are plain copies, so the demuxer can go before any of the later returns.
    WebPDemuxDelete(demux);
    if (frames > PICTURE_FRAMES_COUNTED) frames = PICTURE_FRAMES_COUNTED;
    uint32_t least_w, least_h;
    if (w == 0 || h == 0) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid WebP file (its canvas is empty)");
        return;
    }
    if (!decode_header(c, w, h, frames, &least_w, &least_h)) return;
    WebPAnimDecoderOptions options;
    // Fails when the library's interface version does not match the headers this was built with,
    // hence the wording of the message.
    if (!WebPAnimDecoderOptionsInit(&options)) {
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a WebP animation is not read by this libwebp");
        return;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPAnimDecoder *dec = WebPAnimDecoderNew(&data, &options);
    if (!dec) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid WebP file (its animation cannot be read)");
        return;
    }
    // Points into memory owned by dec, so it is never freed here and the rows must be handed over
    // before dec is deleted.
    uint8_t *canvas = nullptr;
    int timestamp = 0;
    // Called once, so later frames are not decoded. If decode_start returns false, nothing is
    // handed over and dec is still released below.
    if (!WebPAnimDecoderGetNext(dec, &canvas, &timestamp) || !canvas)
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid WebP file (its first frame cannot be decoded)");
    else if (decode_start(c, w, h))
        decode_rows(c, canvas, 0, h, static_cast<size_t>(w) * 4);
    WebPAnimDecoderDelete(dec);
}

// Reads the header first, sends animations elsewhere, settles the output size, and only then
// decodes the whole picture in one call into a buffer of its own.
void decode_webp(picture_decode_call *c) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "this libwebp cannot be used");
        return;
    }
    VP8StatusCode status = WebPGetFeatures(c->data, c->size, &config.input);
    if (status != VP8_STATUS_OK) {
        fail_status(c, status);
        return;
    }
    // WebPDecode does not take animated files, so they must branch off before it.
    if (config.input.has_animation) {
        decode_animation(c);
        return;
    }
    const uint32_t w = static_cast<uint32_t>(config.input.width), h = static_cast<uint32_t>(config.input.height);
    uint32_t least_w, least_h;
    if (w == 0 || h == 0) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid WebP file (its width or height is 0)");
        return;
    }
    if (!decode_header(c, w, h, 1, &least_w, &least_h)) return;
    // Format 1 is lossy and 2 is lossless. Scaling starts when either side may shrink: a lossy
    // 4000 x 3000 picture with least sizes 800 x 600 needs a buffer of 1,920,000 bytes instead of
    // 48,000,000.
    const bool scaled = config.input.format == 1 && (least_w < w || least_h < h);  // lossy
    const uint32_t ow = scaled ? least_w : w, oh = scaled ? least_h : h;
    // Announces the size of the rows that will really come, which is the scaled one when libwebp
    // does the scaling.
    if (!decode_start(c, ow, oh)) return;
    const size_t stride = static_cast<size_t>(ow) * 4;
    uint8_t *rgba = static_cast<uint8_t *>(std::malloc(stride * oh));
    if (!rgba) {
        decode_fail(c, PICTURE_DECODE_NO_MEMORY, "out of memory");
        return;
    }
    config.options.use_threads = 0;
    if (scaled) {
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(ow);
        config.options.scaled_height = static_cast<int>(oh);
    }
    config.output.colorspace = MODE_RGBA;
    // Makes libwebp write into rgba and leaves ownership here: WebPFreeDecBuffer will not free it,
    // so the std::free at the end is needed as well.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = rgba;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * oh;
    status = WebPDecode(c->data, c->size, &config);
    // Rows are handed over only after the whole picture decoded; a file that breaks off midway
    // gives a failure and no rows.
    if (status != VP8_STATUS_OK) fail_status(c, status);
    else decode_rows(c, rgba, 0, oh, stride);
    WebPFreeDecBuffer(&config.output);
    std::free(rgba);
}

}  // namespace

extern "C" PICTURE_DECODER_ENTRY void zqconv_decode_webp_v1(picture_decode_call *call) {
    decode_webp(call);
}
