// SPDX-License-Identifier: GPL-3.0-or-later
// What every decoder does with its call (picture_decode.h): tell the sink
// the size, start the rows, hand them over, and end with a code and a
// reason. Header only: each decoder module builds it in.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "picture/picture_decode.h"

// The first failure stands; later ones (the cleanup's) are not told.
inline void decode_fail(picture_decode_call *c, enum picture_decode_code code, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
inline void decode_fail(picture_decode_call *c, enum picture_decode_code code, const char *fmt, ...) {
    if (c->code != PICTURE_DECODE_OK) return;
    c->code = code;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(c->message, sizeof c->message, fmt, ap);
    va_end(ap);
}

// The sink's refusal: its own reason stands.
inline bool decode_refused(picture_decode_call *c) {
    if (c->code == PICTURE_DECODE_OK) {
        c->code = PICTURE_DECODE_REFUSED;
        c->message[0] = 0;
    }
    return false;
}

inline bool decode_header(picture_decode_call *c, uint32_t w, uint32_t h, uint32_t frames, uint32_t *least_w,
                          uint32_t *least_h) {
    picture_header head{w, h, frames};
    *least_w = w;
    *least_h = h;
    return c->sink->header(c->sink->ctx, &head, least_w, least_h) || decode_refused(c);
}

inline bool decode_start(picture_decode_call *c, uint32_t w, uint32_t h) {
    return c->sink->start(c->sink->ctx, w, h) || decode_refused(c);
}

inline bool decode_rows(picture_decode_call *c, const uint8_t *rgba, uint32_t y, uint32_t count, size_t stride) {
    return c->sink->rows(c->sink->ctx, rgba, y, count, stride) || decode_refused(c);
}

// The size the header gave the decoder room for, as a whole scale
// num / denom (denom a power of two up to 8, as libjpeg scales): the
// smallest num from 1 to denom whose size, rounded up, still covers least.
inline unsigned decode_scale_eighths(uint32_t w, uint32_t h, uint32_t least_w, uint32_t least_h) {
    for (unsigned num = 1; num < 8; num++) {
        const uint64_t sw = (static_cast<uint64_t>(w) * num + 7) / 8, sh = (static_cast<uint64_t>(h) * num + 7) / 8;
        if (sw >= least_w && sh >= least_h) return num;
    }
    return 8;
}
