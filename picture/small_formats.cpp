// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of the small formats, BMP, TGA and QOI, in the program itself
// (picture_decode.h): each takes the file from memory, checks every field
// against the bytes there are, tells the size before it allocates a row,
// and hands the rows over as 8-bit RGBA.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/byte_reader.h"
#include "picture/decode_support.h"

namespace {

using bytes = byte_reader;

// A channel of `bits` bits (1 to 8) scaled to 8 bits, as v * 255 / max rounded.
uint8_t widen(uint32_t v, int bits) {
    // The widest value goes to 255 exactly: with 5 bits, 31 gives 255 and 16 gives (4080 + 15) /
    // 31 = 132. bits must be at least 1, as 0 would make max 0 and divide by it.
    const uint32_t max = (1u << bits) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// ---- BMP ----

// A 16- or 32-bit pixel's channel through its mask: the mask's bits, shifted
// down and widened to 8 bits (a mask of more than 8 bits keeps its top 8).
struct channel_mask {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
};

// Counts the zeros below the lowest run of ones, then the run itself: 0x03E0 gives shift 5 and
// bits 5. A mask with a gap gets only its lowest run counted, which is how masks_sound finds it
// out.
channel_mask mask_of(uint32_t m) {
    channel_mask c;
    c.mask = m;
    // An empty mask must leave here, since the loop that drops low zeros would never end on it. It
    // keeps bits at 0 and stands for a channel the file does not have.
    if (!m) return c;
    while (!(m & 1)) m >>= 1, c.shift++;
    while (m & 1) m >>= 1, c.bits++;
    return c;
}

uint8_t through(const channel_mask &c, uint32_t v) {
    // An absent channel reads as 0, and widen is never reached with 0 bits. For alpha the caller
    // therefore looks at the mask first.
    if (!c.mask) return 0;
    uint32_t x = (v & c.mask) >> c.shift;
    int bits = c.bits;
    // A 10-bit channel at 1023 drops its low 2 bits and becomes 255, so widen stays within its 8
    // bits.
    if (bits > 8) x >>= bits - 8, bits = 8;
    return widen(x, bits);
}

// The masks are contiguous runs of bits that do not overlap.
bool masks_sound(const channel_mask *m, int count) {
    uint32_t seen = 0;
    for (int i = 0; i < count; i++) {
        // Shifted down, a contiguous mask is exactly its counted ones; 0x05 has shift 0 and bits
        // 1, and 5 is not 1, so it fails. A full 32-bit mask skips the test because 1u cannot be
        // shifted by 32. Empty masks pass.
        if (m[i].mask && m[i].bits < 32 && (m[i].mask >> m[i].shift) != (1u << m[i].bits) - 1) return false;
        if (seen & m[i].mask) return false;
        seen |= m[i].mask;
    }
    return true;
}

enum { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// Run-length coded indices into index[w x h] (rows from the bottom as
// stored); pixels a delta or a line's end skips keep index 0.
bool bmp_rle(picture_decode_call *c, const bytes &b, size_t at, uint32_t w, uint32_t h, int bpp,
             std::vector<uint8_t> *index) {
    // y counts rows in stored order, from the bottom; decode_bmp turns them over when it hands
    // them on. The caller must have sized index to w x h and filled it with 0.
    uint32_t x = 0, y = 0;
    uint8_t *out = index->data();
    for (;;) {
        if (!b.has(at, 2)) {
            decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid BMP file (it ends before its last row)");
            return false;
        }
        const uint32_t count = b.d[at], value = b.d[at + 1];
        at += 2;
        if (count > 0) {  // a run of count pixels
            // A run that reaches the right edge is cut there and does not wrap into the next row.
            // x then stays at w, and nothing more is drawn until a line's end brings it back to 0.
            for (uint32_t i = 0; i < count && x < w && y < h; i++, x++) {
                // With 4 bits the byte holds two colours that alternate, high half first: count 3
                // with value 0x12 draws 1, 2, 1.
                const uint32_t v = bpp == 8 ? value : (i & 1 ? value & 15 : value >> 4);
                out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
            }
            continue;
        }
        if (value == 0) {  // the line's end
            x = 0;
            y++;
        } else if (value == 1) {  // the picture's end
            // The picture may end before every row is filled; what was not drawn keeps index 0.
            return true;
        } else if (value == 2) {  // a move right and up
            if (!b.has(at, 2)) {
                decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid BMP file (it ends before its last row)");
                return false;
            }
            // Both bytes are unsigned and added to the present position, so a move cannot go left
            // or down. It may land beyond the right edge, where the loops' x < w test keeps
            // anything from being written.
            x += b.d[at];
            y += b.d[at + 1];
            at += 2;
        } else {  // value pixels as they are, padded to a whole 16-bit word
            // Five 4-bit pixels take k = 3 bytes, and at then advances by 4 to stay on a 16-bit
            // boundary counted from the start of this data.
            const size_t k = bpp == 8 ? value : (value + 1) / 2;
            if (!b.has(at, k)) {
                decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid BMP file (it ends before its last row)");
                return false;
            }
            for (uint32_t i = 0; i < value && x < w && y < h; i++, x++) {
                const uint8_t byte = b.d[at + (bpp == 8 ? i : i / 2)];
                out[static_cast<size_t>(y) * w + x] = bpp == 8 ? byte : (i & 1 ? byte & 15 : byte >> 4);
            }
            at += k + (k & 1);
        }
        // Reached after every code but a run, as a run leaves y alone. A file whose last line's
        // end takes y to h is accepted without a picture's end code.
        if (y >= h) return true;  // past the top: nothing more can be drawn
    }
}

// Works through the header, masks and palette first, then announces the size, then sends rows one
// at a time in the file's order, each with its row number counted from the top. Every failure
// returns at once, so rows already handed over may be followed by a refusal.
void decode_bmp(picture_decode_call *c) {
    const bytes b{c->data, c->size};
    // The 18 bytes are the 14-byte file header and the 4-byte size of the info header, which the
    // next reads need.
    if (!b.has(0, 18) || b.d[0] != 'B' || b.d[1] != 'M') {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid BMP file (no header)");
        return;
    }
    const size_t pixels_at = b.le32(10), info = b.le32(14);
    if ((info != 12 && info != 16 && info < 40) || info > 4096 || !b.has(14, info)) {
        decode_fail(c, b.has(14, info) ? PICTURE_DECODE_CORRUPT : PICTURE_DECODE_TRUNCATED,
                    "not a valid BMP file (its info header is %s)", b.has(14, info) ? "of no known size" : "cut short");
        return;
    }
    int64_t w, h;
    uint32_t bpp, compression = BI_RGB, colours = 0;
    // The 12-byte header has 16-bit unsigned sizes and no compression field, so such a file is
    // uncompressed and cannot be top-down.
    if (info == 12) {
        w = b.le16(18), h = b.le16(20), bpp = b.le16(24);
    } else {
        w = static_cast<int32_t>(b.le32(18)), h = static_cast<int32_t>(b.le32(22)), bpp = b.le16(28);
        // Fields beyond the info header's own length are not read and keep their defaults:
        // compression ends at byte 34, which is 14 + 20, and the colour count at byte 50, which is
        // 14 + 36.
        if (info >= 20) compression = b.le32(30);
        if (info >= 36) colours = b.le32(46);
    }
    // A negative height marks rows stored from the top. Held in 64 bits, even -2147483648 can be
    // negated; the range test below then refuses it.
    const bool top_down = h < 0;
    if (top_down) h = -h;
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid BMP file (its width or height is not above 0)");
        return;
    }
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    const bool fields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    if (compression != BI_RGB && !rle && !fields) {
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a BMP of compression %u (%s) is not read", compression,
                    compression == 4 ? "JPEG" : compression == 5 ? "PNG" : "unknown");
        return;
    }
    const bool depth_ok = bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (!depth_ok || (compression == BI_RLE8 && bpp != 8) || (compression == BI_RLE4 && bpp != 4) ||
        (fields && bpp != 16 && bpp != 32) || (top_down && rle)) {
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a BMP of %u bits a pixel%s is not read", bpp,
                    compression != BI_RGB ? " in that compression" : "");
        return;
    }
    // The masks: after a 40-byte header, or inside a longer one.
    channel_mask m[4];
    // Without masks in the file, 16 bits mean 5 a channel with the top bit ignored. For 32 bits
    // the top byte is taken as possible alpha, and the pixels decide later whether it counts.
    if (bpp == 16 && !fields) {
        m[0] = mask_of(0x7C00), m[1] = mask_of(0x03E0), m[2] = mask_of(0x001F);
    } else if (bpp == 32 && !fields) {
        m[0] = mask_of(0x00FF0000), m[1] = mask_of(0x0000FF00), m[2] = mask_of(0x000000FF), m[3] = mask_of(0xFF000000);
    } else if (fields) {
        // Both common cases meet at byte 54: right after a 40-byte header, or as fields inside one
        // of 52 bytes or more. A fourth mask, for alpha, is there from 56 bytes on.
        const size_t at = info >= 52 ? 54 : 14 + info;
        const int count = compression == BI_ALPHABITFIELDS || info >= 56 ? 4 : 3;
        if (!b.has(at, 4 * static_cast<size_t>(count))) {
            decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid BMP file (it ends inside its colour masks)");
            return;
        }
        for (int i = 0; i < count; i++) m[i] = mask_of(b.le32(at + 4 * i));
        // All four are checked even when three were read; the fourth is then empty and passes.
        if (!masks_sound(m, 4)) {
            decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid BMP file (its colour masks overlap)");
            return;
        }
    }
    // The palette, after the header (and a 40-byte header's masks).
    uint8_t palette[256][3] = {};
    uint32_t palette_count = 0;
    if (bpp <= 8) {
        const size_t entry = info == 12 ? 3 : 4;
        const size_t at = 14 + info + (fields && info < 52 ? 12 : 0);
        // A count of 0, or one too large for the depth, means the full palette: 256 entries at 8
        // bits.
        const uint32_t wanted = colours && colours < (1u << bpp) ? colours : 1u << bpp;
        // The palette cannot run into the pixels: with a 40-byte header and pixels at byte 118
        // there is room for (118 - 54) / 4 = 16 entries. A palette shorter than declared is not
        // refused here; only a pixel that points beyond it is.
        const size_t room = pixels_at > at ? (pixels_at - at) / entry : 0;
        palette_count = static_cast<uint32_t>(std::min<size_t>({wanted, room, b.has(at, 0) ? (b.n - at) / entry : 0}));
        // Entries are stored blue, green, red, so 2 - k turns them into RGB.
        for (uint32_t i = 0; i < palette_count; i++)
            for (int k = 0; k < 3; k++) palette[i][k] = b.d[at + entry * i + 2 - k];
        if (palette_count == 0) {
            decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid BMP file (it has no palette)");
            return;
        }
    }
    uint32_t least_w, least_h;
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    // Either call returning false stops the decoding before index or row is allocated.
    if (!decode_header(c, uw, uh, 1, &least_w, &least_h) || !decode_start(c, uw, uh)) return;
    if (pixels_at > b.n) {
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid BMP file (it ends before its pixels)");
        return;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 4 words or 16
    // bytes for 15 used.
    const size_t stride = ((static_cast<uint64_t>(uw) * bpp + 31) / 32) * 4;
    std::vector<uint8_t> index;
    if (rle) {
        index.assign(static_cast<size_t>(uw) * uh, 0);
        // bmp_rle has already reported its failure when it returns false.
        if (!bmp_rle(c, b, pixels_at, uw, uh, static_cast<int>(bpp), &index)) return;
    } else if (stride * uh / uh != stride || !b.has(pixels_at, stride * uh)) {
        // Dividing the product back by uh shows whether it overflowed size_t. Once this test has
        // passed, the row reads below stay within the file, the last row's padding included.
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid BMP file (it ends before its last row)");
        return;
    }
    // A 32-bit picture whose alpha is 0 throughout carries none: opaque.
    bool alpha = bpp == 32 && m[3].mask;
    if (alpha) {
        alpha = false;
        // Stops at the first pixel with any alpha. Addressing by stride holds because run-length
        // coding is accepted only at 4 and 8 bits.
        for (uint32_t y = 0; y < uh && !alpha; y++)
            for (uint32_t x = 0; x < uw && !alpha; x++) alpha = through(m[3], b.le32(pixels_at + stride * y + 4 * x)) != 0;
    }
    std::vector<uint8_t> row(static_cast<size_t>(uw) * 4);
    for (uint32_t y = 0; y < uh; y++) {
        const uint8_t *src = b.d + pixels_at + stride * y;
        for (uint32_t x = 0; x < uw; x++) {
            uint8_t *px = row.data() + 4 * static_cast<size_t>(x);
            px[3] = 255;
            if (bpp <= 8) {
                uint32_t i;
                if (rle) i = index[static_cast<size_t>(y) * uw + x];
                else {
                    const uint32_t bit = x * bpp;
                    // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is in byte 1,
                    // shifted down by 8 - 1 - 2 = 5.
                    i = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                }
                // Pixels that run-length data skipped pass this test, since index 0 exists in any
                // palette that got this far.
                if (i >= palette_count) {
                    decode_fail(c, PICTURE_DECODE_CORRUPT,
                                "not a valid BMP file (pixel (%u, %u) has colour index %u, beyond its palette of %u)", x,
                                top_down ? y : uh - 1 - y, i, palette_count);
                    return;
                }
                std::memcpy(px, palette[i], 3);
            } else if (bpp == 24) {
                px[0] = src[3 * x + 2], px[1] = src[3 * x + 1], px[2] = src[3 * x];
            } else {
                const uint32_t v = bpp == 16 ? src[2 * x] | src[2 * x + 1] << 8 : b.le32(pixels_at + stride * y + 4 * x);
                for (int k = 0; k < 3; k++) px[k] = through(m[k], v);
                if (alpha) px[3] = through(m[3], v);
            }
        }
        // Rows stored from the bottom go out last row first: a height of 3 sends rows 2, 1, 0.
        if (!decode_rows(c, row.data(), top_down ? y : uh - 1 - y, 1, row.size())) return;
    }
}

// ---- TGA ----

void decode_tga(picture_decode_call *c) {
    const bytes b{c->data, c->size};
    if (!b.has(0, 18)) {
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid TGA file (it ends inside its header)");
        return;
    }
    const uint32_t id_len = b.d[0], map_type = b.d[1], type = b.d[2];
    const uint32_t map_first = b.le16(3), map_len = b.le16(5), map_depth = b.d[7];
    const uint32_t w = b.le16(12), h = b.le16(14), depth = b.d[16], desc = b.d[17];
    const bool rle = type >= 9;
    // The run-length types are the plain ones plus 8, so the low three bits name the kind: 10
    // gives 2. It means something only once the type has passed the test below.
    const uint32_t kind = type & 7;  // 1 colour-mapped, 2 truecolour, 3 grey
    if ((type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) || map_type > 1) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid TGA file (image type %u)", type);
        return;
    }
    if (w == 0 || h == 0) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid TGA file (its width or height is 0)");
        return;
    }
    const bool depth_ok = kind == 1 ? depth == 8 && map_type == 1
                        : kind == 2 ? depth == 15 || depth == 16 || depth == 24 || depth == 32
                                    : depth == 8;
    // A colour map's depth is checked even for truecolour and grey pictures, because a map that is
    // present is read and stepped over whatever the kind.
    const bool map_ok = map_type == 0 || map_depth == 15 || map_depth == 16 || map_depth == 24 || map_depth == 32;
    if (!depth_ok || !map_ok) {
        decode_fail(c, PICTURE_DECODE_UNSUPPORTED, "a TGA of %u bits a pixel (image type %u) is not read", depth, type);
        return;
    }
    const uint32_t alpha_bits = desc & 15;
    const size_t pixel_bytes = (depth + 7) / 8, map_entry = (map_depth + 7) / 8;
    // One pixel of the file's own form as RGBA.
    auto colour = [&](const uint8_t *p, uint32_t bits, uint8_t *px) {
        // Serves pixels and colour map entries alike, so the descriptor's alpha bits govern both.
        // Alpha is used only when the descriptor declares it: one bit for 16-bit colours, any
        // number for 32-bit ones. Otherwise the colour stays opaque.
        px[3] = 255;
        if (bits == 8) {
            px[0] = px[1] = px[2] = p[0];
        } else if (bits <= 16) {
            const uint32_t v = p[0] | p[1] << 8;
            px[0] = widen(v >> 10 & 31, 5), px[1] = widen(v >> 5 & 31, 5), px[2] = widen(v & 31, 5);
            if (bits == 16 && alpha_bits == 1) px[3] = v & 0x8000 ? 255 : 0;
        } else {
            px[0] = p[2], px[1] = p[1], px[2] = p[0];
            if (bits == 32 && alpha_bits) px[3] = p[3];
        }
    };
    // The identification field, up to 255 bytes, lies between the header and the map and is
    // skipped.
    size_t at = 18 + id_len;
    std::vector<uint8_t> map;
    if (map_type == 1) {
        if (!b.has(at, map_entry * map_len)) {
            decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid TGA file (it ends inside its colour map)");
            return;
        }
        map.resize(static_cast<size_t>(map_len) * 4);
        for (uint32_t i = 0; i < map_len; i++) colour(b.d + at + map_entry * i, map_depth, map.data() + 4 * i);
        at += map_entry * map_len;
    }
    uint32_t least_w, least_h;
    if (!decode_header(c, w, h, 1, &least_w, &least_h) || !decode_start(c, w, h)) return;
    // Without the first bit rows are stored from the bottom; with the second, each row runs from
    // right to left.
    const bool top = desc & 0x20, mirrored = desc & 0x10;
    // The next pixel's bytes in the file, through the run-length packets
    // (which may run on from one row into the next); null at the file's end.
    uint32_t packet_left = 0;  // pixels left in the current packet
    bool repeats = false;      // a run packet: one pixel repeated
    const uint8_t *repeated = nullptr;
    auto next_pixel = [&]() -> const uint8_t * {
        if (rle && packet_left == 0) {
            if (!b.has(at, 1)) return nullptr;
            repeats = b.d[at] & 0x80;
            // The low seven bits hold the count less one: 0x83 is one pixel repeated 4 times, 0x03
            // is 4 pixels stored one by one.
            packet_left = (b.d[at] & 0x7Fu) + 1;
            // Forgetting the last pixel makes a new run read its own; otherwise it would repeat
            // the one before it.
            repeated = nullptr;
            at++;
        }
        // In a file without packets this count wraps below 0, which does no harm as only
        // run-length files look at it.
        packet_left--;
        if (rle && repeats && repeated) return repeated;
        if (!b.has(at, pixel_bytes)) return nullptr;
        const uint8_t *p = b.d + at;
        at += pixel_bytes;
        // The pointer goes into the file's own bytes, so a run repeats its pixel without a copy.
        return repeated = p;
    };
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            const uint8_t *p = next_pixel();
            if (!p) {
                decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid TGA file (it ends before its last row)");
                return;
            }
            // Mirroring changes only where the pixel is put; the packets are still read in file
            // order.
            uint8_t *px = row.data() + 4 * static_cast<size_t>(mirrored ? w - 1 - x : x);
            if (kind != 1) {
                colour(p, depth, px);
                continue;
            }
            const uint32_t i = p[0];
            // Indices count from map_first: with a first of 16 and a length of 16, index 20 is
            // entry 4, while 15 and 32 are refused. The first test keeps the subtraction from
            // wrapping.
            if (i < map_first || i - map_first >= map_len) {
                decode_fail(c, PICTURE_DECODE_CORRUPT,
                            "not a valid TGA file (a pixel has colour index %u, beyond its colour map)", i);
                return;
            }
            std::memcpy(px, map.data() + 4 * static_cast<size_t>(i - map_first), 4);
        }
        if (!decode_rows(c, row.data(), top ? y : h - 1 - y, 1, row.size())) return;
    }
}

// ---- QOI ----

void decode_qoi(picture_decode_call *c) {
    const bytes b{c->data, c->size};
    if (!b.has(0, 14) || std::memcmp(b.d, "qoif", 4) != 0) {
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid QOI file (it ends inside its header)");
        return;
    }
    const uint32_t w = b.be32(4), h = b.be32(8), channels = b.d[12], space = b.d[13];
    if (w == 0 || h == 0 || (channels != 3 && channels != 4) || space > 1) {
        decode_fail(c, PICTURE_DECODE_CORRUPT, "not a valid QOI file (%s)",
                    w == 0 || h == 0 ? "its width or height is 0" : "its channels or colour space are of no known value");
        return;
    }
    uint32_t least_w, least_h;
    if (!decode_header(c, w, h, 1, &least_w, &least_h) || !decode_start(c, w, h)) return;
    static const uint8_t END[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    const size_t end = b.n >= 8 ? b.n - 8 : 0;  // the ops lie before the 8-byte end mark
    // The format's starting state: every remembered colour is zero, alpha included, while the
    // previous pixel is opaque black.
    uint8_t seen[64][4] = {};
    uint8_t px[4] = {0, 0, 0, 255};
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    size_t at = 14;
    // Kept outside the row loop because a run may carry on into the next row.
    uint32_t run = 0;
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            if (run > 0) {
                run--;
            } else {
                if (at >= end) {
                    decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid QOI file (it ends before its last row)");
                    return;
                }
                const uint8_t op = b.d[at++];
                auto need = [&](size_t k) { return at + k <= end; };
                // These two must be tested before the two-bit tags, since their top bits are also
                // those of a run. The 3-byte form leaves alpha as it was.
                if (op == 0xFE || op == 0xFF) {
                    const size_t k = op == 0xFE ? 3 : 4;
                    if (!need(k)) {
                        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid QOI file (it ends before its last row)");
                        return;
                    }
                    std::memcpy(px, b.d + at, k);
                    at += k;
                } else if ((op & 0xC0) == 0x00) {
                    // The tag bits are 0, so op itself is the slot, 0 to 63.
                    std::memcpy(px, seen[op], 4);
                } else if ((op & 0xC0) == 0x40) {
                    // Each two-bit field is a difference of -2 to 1: op 0x6F leaves red alone and
                    // adds 1 to green and blue. The cast wraps, so 255 plus 1 is 0.
                    px[0] = static_cast<uint8_t>(px[0] + ((op >> 4) & 3) - 2);
                    px[1] = static_cast<uint8_t>(px[1] + ((op >> 2) & 3) - 2);
                    px[2] = static_cast<uint8_t>(px[2] + (op & 3) - 2);
                } else if ((op & 0xC0) == 0x80) {
                    if (!need(1)) {
                        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid QOI file (it ends before its last row)");
                        return;
                    }
                    // Red and blue move relative to green's change: op 0xA5 with second byte 0x9A
                    // adds 5 to green, 5 - 8 + 9 = 6 to red and 5 - 8 + 10 = 7 to blue.
                    const int dg = (op & 0x3F) - 32, second = b.d[at++];
                    px[0] = static_cast<uint8_t>(px[0] + dg - 8 + (second >> 4));
                    px[1] = static_cast<uint8_t>(px[1] + dg);
                    px[2] = static_cast<uint8_t>(px[2] + dg - 8 + (second & 15));
                } else {
                    run = op & 0x3F;  // this pixel and run more
                }
                // Done after every op, and with px already updated, so that the slots match those
                // the encoder filled. Opaque black goes to slot 2805 % 64 = 53. Pixels inside a
                // run need no store, as their colour is in its slot already.
                std::memcpy(seen[(px[0] * 3 + px[1] * 5 + px[2] * 7 + px[3] * 11) % 64], px, 4);
            }
            uint8_t *out = row.data() + 4 * static_cast<size_t>(x);
            std::memcpy(out, px, 4);
            // Only the output is made opaque. px keeps its alpha, which counts in the slot number
            // and carries over to later pixels.
            if (channels == 3) out[3] = 255;
        }
        if (!decode_rows(c, row.data(), y, 1, row.size())) return;
    }
    // The end mark right after the last pixel's op (what follows it is not read).
    if (!b.has(at, 8) || std::memcmp(b.d + at, END, 8) != 0)
        decode_fail(c, PICTURE_DECODE_TRUNCATED, "not a valid QOI file (it has no end mark after its last pixel)");
}

}  // namespace

// The entry points stand outside the unnamed namespace, whose names cannot be linked from other
// files, and have C linkage so that their symbols are the plain names.
extern "C" void picture_decode_bmp(picture_decode_call *c) { decode_bmp(c); }
extern "C" void picture_decode_tga(picture_decode_call *c) { decode_tga(c); }
extern "C" void picture_decode_qoi(picture_decode_call *c) { decode_qoi(c); }
