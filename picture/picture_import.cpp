// SPDX-License-Identifier: GPL-3.0-or-later
// The sink that takes a decoder's rows (see picture_import.h). It checks
// what the decoder hands it: the size first (a picture that neither fits nor may be fitted is refused before a
// row is decoded), rows inside the size it announced, each row once, every
// row before the end.
#include "picture/picture_import.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture/fit.h"

namespace {

// Runs a decoder against three callbacks and turns the rows it gives into a ZQ picture. The
// callbacks share one import_sink through ctx and must come in the order header, start, rows; its
// flags and counters record how far the decoder got. Pictures within the limits are gathered
// whole, larger ones go row by row into the fit state, and picture_import ends with the matching
// converter. A broken rule is left as text in fault, which picture_import looks at before the
// decoder's own code.
struct import_sink {
    const png_import_options *opt;
    png_import_result *result;
    // fitting is settled once in sink_header and decides whether stored or fit is used from then
    // on.
    bool headed = false, started = false, fitting = false;
    // source is the declared size, least the floor told to the decoder, and rows the size it chose
    // between them; row numbers count in the last.
    uint32_t source_w = 0, source_h = 0, least_w = 0, least_h = 0, rows_w = 0, rows_h = 0;
    std::vector<uint8_t> stored;  // a picture that fits: rows_w x rows_h RGBA
    std::unique_ptr<fit_state> fit;
    // One flag per row, since with rows in any order a counter alone cannot tell a repeat from a
    // new row.
    std::vector<uint8_t> row_taken;
    uint32_t rows_taken = 0;
    std::string fault;  // a decoder that broke the seam's rules (a fault of ours, told as such)
};

int sink_header(void *ctx, const picture_header *h, uint32_t *least_w, uint32_t *least_h) {
    import_sink &s = *static_cast<import_sink *>(ctx);
    if (s.headed || h->width == 0 || h->height == 0) {
        s.fault = "its decoder told no size, or two";
        return 0;
    }
    s.headed = true;
    s.source_w = h->width;
    s.source_h = h->height;
    // Comes before sink_start allocates anything for pixels, so a refused size costs no buffer.
    if (!declared_size_allowed(h->width, h->height, *s.opt, s.result)) return 0;
    s.result->source_width = static_cast<int>(h->width);
    s.result->source_height = static_cast<int>(h->height);
    s.result->frames = h->frames ? h->frames : 1;
    // One side over its limit is enough.
    s.fitting = h->width > static_cast<uint32_t>(ZQ_MAX_W) || h->height > static_cast<uint32_t>(ZQ_MAX_H);
    // A picture that fits gets its own size as the floor; as sink_start also caps rows at the
    // source size, its rows must come unscaled.
    const fit_size least = s.fitting ? fit_target(h->width, h->height) : fit_size{h->width, h->height};
    *least_w = s.least_w = least.w;
    *least_h = s.least_h = least.h;
    return 1;
}

int sink_start(void *ctx, uint32_t w, uint32_t h) {
    import_sink &s = *static_cast<import_sink *>(ctx);
    if (!s.headed || s.started || w < s.least_w || h < s.least_h || w > s.source_w || h > s.source_h) {
        s.fault = "its decoder gave rows of a size it was not to";
        return 0;
    }
    s.started = true;
    s.rows_w = w;
    s.rows_h = h;
    s.row_taken.assign(h, 0);
    if (s.fitting) {
        s.fit = std::make_unique<fit_state>();
        fit_begin(s.fit.get(), s.source_w, s.source_h, w, h, s.opt->background);
    } else {
        // The cast comes first so that the product is worked out in size_t, not in 32 bits.
        s.stored.assign(static_cast<size_t>(w) * h * 4, 0);
    }
    return 1;
}

int sink_rows(void *ctx, const uint8_t *rgba, uint32_t y, uint32_t count, size_t stride) {
    import_sink &s = *static_cast<import_sink *>(ctx);
    // Subtracts instead of adding because y + count could wrap. With rows_h 10 and y 8, a count of
    // 2 passes and 3 fails; testing y first keeps the difference above zero.
    if (!s.started || y >= s.rows_h || count > s.rows_h - y) {
        s.fault = "its decoder gave rows outside the picture";
        return 0;
    }
    const size_t row_bytes = static_cast<size_t>(s.rows_w) * 4;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t at = y + i;
        if (s.row_taken[at]) {
            s.fault = "its decoder gave a row twice";
            return 0;
        }
        s.row_taken[at] = 1;
        s.rows_taken++;
        // stride may be larger than a row's pixels; only rows_w pixels are taken from each.
        const uint8_t *row = rgba + stride * i;
        if (s.fitting) fit_add(s.fit.get(), row, s.rows_w, 0, 1, at);
        else std::memcpy(s.stored.data() + row_bytes * at, row, row_bytes);
    }
    return 1;
}

png_import_code code_of(int decode_code) {
    switch (decode_code) {
    case PICTURE_DECODE_TRUNCATED: return PNG_IMPORT_TRUNCATED;
    case PICTURE_DECODE_UNSUPPORTED: return PNG_IMPORT_UNSUPPORTED;
    case PICTURE_DECODE_LIMIT: return PNG_IMPORT_LIMIT;
    case PICTURE_DECODE_NO_MEMORY: return PNG_IMPORT_NO_MEMORY;
    // Also reached by PICTURE_DECODE_REFUSED when the result holds no refusal of its own.
    default: return PNG_IMPORT_CORRUPT;
    }
}

// The decoder's reason as one line: no line ends, no closing full stop.
std::string one_line(const char *text) {
    // Bounded by the array's size, so a message filling all 200 bytes without a terminator is not
    // read past its end.
    std::string s(text, strnlen(text, sizeof(picture_decode_call::message)));
    // Done before the trimming, so that "bad size.\n" loses its line end and then its full stop.
    for (char &c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

}  // namespace

bool picture_import(const uint8_t *data, size_t n, picture_decoder decode, const picture_format &format,
                    const png_import_options &opt, zq_picture *pic, png_import_result *result) {
    png_import_result &r = *result;
    r = png_import_result();
    import_sink s;
    s.opt = &opt;
    s.result = &r;
    const picture_sink sink{&s, sink_header, sink_start, sink_rows};
    // make_unique zeroes the call, so a decoder that sets nothing leaves PICTURE_DECODE_OK and an
    // empty message; the check for a whole picture below catches that case.
    auto call = std::make_unique<picture_decode_call>();
    call->data = data;
    call->size = n;
    call->sink = &sink;
    decode(call.get());
    const std::string name = format.name;
    if (!s.fault.empty()) {
        r.code = PNG_IMPORT_CORRUPT;
        r.message = "cannot be read: " + s.fault;
        return false;
    }
    // The refusal already in the result is kept, not overwritten by the decoder's message.
    if (call->code == PICTURE_DECODE_REFUSED && r.code != PNG_IMPORT_OK) return false;
    if (call->code != PICTURE_DECODE_OK) {
        r.code = code_of(call->code);
        r.message = one_line(call->message);
        if (r.message.empty()) r.message = "not a valid " + name + " file";
        return false;
    }
    // Repeated and outside rows were refused, so a count equal to rows_h means every row came.
    if (!s.started || s.rows_taken != s.rows_h) {
        r.code = PNG_IMPORT_CORRUPT;
        r.message = "cannot be read: its decoder gave no whole picture";
        return false;
    }
    if (s.fitting) return fitted_import(s.fit.get(), opt, pic, &r);
    // Kept aside and put back, so the frame count holds whatever rgba_import leaves in the result.
    const uint32_t frames = r.frames;
    const bool ok = rgba_import(std::move(s.stored), static_cast<int>(s.rows_w), static_cast<int>(s.rows_h), opt, pic, &r);
    r.frames = frames;
    return ok;
}
