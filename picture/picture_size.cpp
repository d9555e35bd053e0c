// SPDX-License-Identifier: GPL-3.0-or-later
// The declared width and height of a JPEG, GIF, WebP, TIFF, QOI, BMP or TGA
// file (see picture_size.h), each from the format's own header layout.
#include "picture/picture_size.h"

#include <cstring>

#include "picture/byte_reader.h"
#include "picture/picture_formats.h"

namespace {

using bytes = byte_reader;

bool give(uint32_t w, uint32_t h, uint32_t *width, uint32_t *height) {
    if (w == 0 || h == 0) return false;
    *width = w;
    *height = h;
    return true;
}

}  // namespace

// Markers from SOI on, each FF (fill FFs allowed) and a code; all but SOI,
// TEM and RSTn carry a 2-byte big-endian length that counts itself. Bytes
// before a marker are skipped, as the decoder skips them with a warning.
// The first start-of-frame (C0 to CF but C4, C8 and CC) holds the
// precision at +2, the height at +3 and the width at +5 of its length;
// scan data (DA) or the end (D9) before one: no size.
bool jpeg_size(const uint8_t *data, size_t n, uint32_t *w, uint32_t *h) {
    const bytes b{data, n};
    if (!b.has(0, 2) || b.d[0] != 0xFF || b.d[1] != 0xD8) return false;
    size_t at = 2;
    for (;;) {
        while (b.has(at, 1) && b.d[at] != 0xFF) at++;
        while (b.has(at, 1) && b.d[at] == 0xFF) at++;
        if (!b.has(at, 1)) return false;
        const uint8_t m = b.d[at++];
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (m == 0xD9 || m == 0xDA || m == 0x00) return false;
        if (!b.has(at, 2)) return false;
        const size_t len = b.be16(at);
        if (len < 2 || !b.has(at, len)) return false;
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return len >= 7 && give(b.be16(at + 5), b.be16(at + 3), w, h);
        at += len;
    }
}

// The logical screen (width at 6, height at 8, little-endian), its colour
// table when flag 0x80 of byte 10 says so, then blocks: extensions (21,
// a label, sub-blocks to an empty one) up to the first image descriptor
// (2C: left, top, width, height); the trailer (3B) before one: no size.
// Other bytes between blocks are skipped, as the decoder skips them. The
// size covers the screen and that image.
bool gif_size(const uint8_t *data, size_t n, uint32_t *w, uint32_t *h) {
    const bytes b{data, n};
    if (!b.has(0, 13)) return false;
    uint32_t sw = b.le16(6), sh = b.le16(8);
    size_t at = 13;
    if (b.d[10] & 0x80) at += 3u << ((b.d[10] & 7) + 1);
    for (;;) {
        if (!b.has(at, 1)) return false;
        const uint8_t kind = b.d[at];
        if (kind == 0x2C) {
            if (!b.has(at, 10)) return false;
            const uint32_t right = b.le16(at + 1) + b.le16(at + 5), bottom = b.le16(at + 3) + b.le16(at + 7);
            if (b.le16(at + 5) == 0 || b.le16(at + 7) == 0) return false;
            return give(right > sw ? right : sw, bottom > sh ? bottom : sh, w, h);
        }
        if (kind == 0x3B) return false;
        if (kind != 0x21) {
            at++;
            continue;
        }
        if (!b.has(at, 2)) return false;
        at += 2;
        for (;;) {
            if (!b.has(at, 1)) return false;
            const size_t k = b.d[at];
            at += 1 + k;
            if (k == 0) break;
        }
    }
}

// RIFF, its size, WEBP, then the first chunk at 12: VP8X gives the canvas
// (24-bit width - 1 at 24, height - 1 at 27); VP8L a signature 2F and
// 14-bit width - 1 and height - 1 packed from 21; VP8 the key frame's start
// code 9D 01 2A at 23 and 14-bit width and height at 26 and 28.
bool webp_size(const uint8_t *data, size_t n, uint32_t *w, uint32_t *h) {
    const bytes b{data, n};
    if (!b.has(0, 30) || std::memcmp(b.d, "RIFF", 4) != 0 || std::memcmp(b.d + 8, "WEBP", 4) != 0) return false;
    const uint8_t *chunk = b.d + 12;
    if (std::memcmp(chunk, "VP8X", 4) == 0) return give(b.le24(24) + 1, b.le24(27) + 1, w, h);
    if (std::memcmp(chunk, "VP8L", 4) == 0) {
        if (b.d[20] != 0x2F) return false;
        const uint32_t bits = b.le32(21);
        return give((bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1, w, h);
    }
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        if (b.d[23] != 0x9D || b.d[24] != 0x01 || b.d[25] != 0x2A) return false;
        return give(b.le16(26) & 0x3FFF, b.le16(28) & 0x3FFF, w, h);
    }
    return false;
}

// II or MM for the byte order, 42, the first directory's offset at 4; its
// entry count, then 12-byte entries: tag, type, count, value. ImageWidth
// (256) and ImageLength (257), one value each, the first entry of each
// tag: BYTE (1) or SHORT (3) or SSHORT (8) in the value's first bytes,
// LONG (4) or SLONG (9) in all four, as the decoder takes them.
bool tiff_size(const uint8_t *data, size_t n, uint32_t *w, uint32_t *h) {
    const bytes b{data, n};
    if (!b.has(0, 8)) return false;
    const bool little = b.d[0] == 'I';
    auto u16 = [&](size_t at) { return little ? b.le16(at) : b.be16(at); };
    auto u32 = [&](size_t at) { return little ? b.le32(at) : b.be32(at); };
    if (u16(2) != 42) return false;
    const size_t ifd = u32(4);
    if (!b.has(ifd, 2)) return false;
    const size_t count = u16(ifd);
    uint32_t width = 0, length = 0;
    for (size_t i = 0; i < count; i++) {
        const size_t e = ifd + 2 + 12 * i;
        if (!b.has(e, 12)) return false;
        const uint32_t tag = u16(e), type = u16(e + 2);
        if (tag != 256 && tag != 257) continue;
        uint32_t &field = tag == 256 ? width : length;
        if (field) continue;
        if (u32(e + 4) != 1) return false;
        int64_t v;
        if (type == 1) v = b.d[e + 8];
        else if (type == 3) v = u16(e + 8);
        else if (type == 8) v = static_cast<int16_t>(u16(e + 8));
        else if (type == 4) v = u32(e + 8);
        else if (type == 9) v = static_cast<int32_t>(u32(e + 8));
        else return false;
        if (v <= 0) return false;
        field = static_cast<uint32_t>(v);
    }
    return give(width, length, w, h);
}

// qoif, then width and height as 32-bit big-endian numbers.
bool qoi_size(const uint8_t *data, size_t n, uint32_t *w, uint32_t *h) {
    const bytes b{data, n};
    return b.has(0, 12) && give(b.be32(4), b.be32(8), w, h);
}

// BM, the info header's size at 14: 12 (16-bit width at 18 and height at
// 20), else 32-bit signed width at 18 and height at 22, a negative height
// for rows stored from the top.
bool bmp_size(const uint8_t *data, size_t n, uint32_t *w, uint32_t *h) {
    const bytes b{data, n};
    if (!b.has(0, 18)) return false;
    if (b.le32(14) == 12) return b.has(0, 22) && give(b.le16(18), b.le16(20), w, h);
    if (!b.has(0, 26)) return false;
    const int32_t sw = static_cast<int32_t>(b.le32(18)), sh = static_cast<int32_t>(b.le32(22));
    if (sw <= 0 || sh == INT32_MIN) return false;
    return give(static_cast<uint32_t>(sw), static_cast<uint32_t>(sh < 0 ? -sh : sh), w, h);
}

// The 18-byte header: width at 12, height at 14.
bool tga_size(const uint8_t *data, size_t n, uint32_t *w, uint32_t *h) {
    const bytes b{data, n};
    return b.has(0, 18) && give(b.le16(12), b.le16(14), w, h);
}


bool picture_size(const uint8_t *data, size_t n, const char *type, uint32_t *width, uint32_t *height) {
    const picture_format *f = type ? picture_format_of_type(type) : nullptr;
    return data && f && f->size && f->size(data, n, width, height);
}
