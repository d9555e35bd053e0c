// SPDX-License-Identifier: GPL-3.0-or-later
// The ZQ picture format: decoding a file held in memory, encoding one, and
// drawing a picture into a graphics plane.
#include "picture/zq_format.h"

#include <cstdio>
#include <cstring>

#include "platform/machine/screen.h"

// A picture fills the machine's plane and its palette block is the registers.
static_assert(ZQ_COLOURS == REG_COUNT && ZQ_LEVEL_MAX == REG_LEVEL_MAX);
// The plane and the picture's pixel array agree in size, so a picture of the largest size fills
// the screen exactly.
static_assert(ZQ_MAX_W == SCREEN_W && ZQ_MAX_H == SCREEN_H);
// Guards the palette memcpy calls in zq_decode and zq_encode, which move ZQ_PALETTE_SIZE bytes as
// one block and need an array without padding.
static_assert(sizeof(zq_picture::palette) == ZQ_PALETTE_SIZE && sizeof(gfx_block::regs) == ZQ_PALETTE_SIZE);

// Builds the number byte by byte, so neither the host's byte order nor alignment matters: 0x80
// 0x02 gives 640.
static unsigned get_u16le(const uint8_t *p) { return p[0] | (static_cast<unsigned>(p[1]) << 8); }

// Each code's short name and sentence, the sentence filled in with up to
// two numbers.
static const struct {
    // fail() uses the code as an index, so an entry's position must equal its code's value.
    // Numbers in a sentence must be written %ld, because fail() passes longs.
    zq_decode_code code;
    const char *name;
    const char *sentence;
} REASONS[] = {
    {ZQ_DECODE_OK, "ok", ""},
    {ZQ_DECODE_NO_SIGNATURE, "no-signature", "not a ZQ picture (no ZQ signature at offset 0)"},
    {ZQ_DECODE_NO_SIZE, "no-size", "the file ends at byte %ld, before the picture size at offset 51"},
    {ZQ_DECODE_BAD_SIZE, "bad-size", "picture size %ld x %ld is outside 1 x 1 to 640 x 400"},
    {ZQ_DECODE_CUT_SHORT, "cut-short", "the file is cut short: %ld bytes of %ld"},
    {ZQ_DECODE_EXTRA_BYTES, "extra-bytes", "the file has %ld bytes after its picture"},
};

const char *zq_decode_code_name(zq_decode_code code) {
    for (const auto &r : REASONS)
        if (r.code == code) return r.name;
    return "unknown";
}

// Compares the count only, and relies on ZQ_DECODE_EXTRA_BYTES being the last code; a code added
// after it must be named here instead.
static_assert(sizeof REASONS / sizeof REASONS[0] == ZQ_DECODE_EXTRA_BYTES + 1, "REASONS holds every code, in order");

// Returns false every time so that zq_decode can report and leave in one statement. Sentences with
// fewer than two numbers simply ignore the rest.
static bool fail(zq_decode_code why, std::string *error, zq_decode_code *code, long a = 0, long b = 0) {
    if (code) *code = why;
    if (error) {
        char line[160];
        std::snprintf(line, sizeof line, REASONS[why].sentence, a, b);
        *error = line;
    }
    return false;
}

// All checks come before the first write to pic, so a refused file leaves it as it was. On success
// the error string is not touched.
bool zq_decode(const uint8_t *data, size_t n, zq_picture *pic, std::string *error, zq_decode_code *code) {
    if (code) *code = ZQ_DECODE_OK;
    // The length is tested first, so memcmp never reads past a file shorter than the signature.
    if (n < sizeof ZQ_SIGNATURE || std::memcmp(data, ZQ_SIGNATURE, sizeof ZQ_SIGNATURE) != 0)
        return fail(ZQ_DECODE_NO_SIGNATURE, error, code);
    if (n < ZQ_PIXELS_OFFSET) return fail(ZQ_DECODE_NO_SIZE, error, code, static_cast<long>(n));
    unsigned w = get_u16le(data + ZQ_BODY_OFFSET);
    unsigned h = get_u16le(data + ZQ_BODY_OFFSET + 2);
    // Must precede the size computation and the loops: these limits keep every row and column
    // inside pic->pixels.
    if (w < 1 || w > static_cast<unsigned>(ZQ_MAX_W) || h < 1 || h > static_cast<unsigned>(ZQ_MAX_H))
        return fail(ZQ_DECODE_BAD_SIZE, error, code, static_cast<long>(w), static_cast<long>(h));
    // The length must match exactly. A 3 x 2 picture has 2 bytes per row, so 55 + 4 = 59: 58 bytes
    // are cut short, and 60 have one extra.
    size_t want = zq_file_size(static_cast<int>(w), static_cast<int>(h));
    if (n < want) return fail(ZQ_DECODE_CUT_SHORT, error, code, static_cast<long>(n), static_cast<long>(want));
    if (n > want) return fail(ZQ_DECODE_EXTRA_BYTES, error, code, static_cast<long>(n - want));

    pic->width = static_cast<int>(w);
    pic->height = static_cast<int>(h);
    // Levels are kept as stored, even above 15; zq_draw limits them when it shows the picture.
    std::memcpy(pic->palette, data + ZQ_PALETTE_OFFSET, ZQ_PALETTE_SIZE);
    size_t rb = zq_row_bytes(pic->width);
    for (int y = 0; y < pic->height; y++) {
        const uint8_t *row = data + ZQ_PIXELS_OFFSET + static_cast<size_t>(y) * rb;
        uint8_t *out = pic->pixels[y];
        for (int x = 0; x < pic->width; x++) {
            // Two pixels share a byte, the even column in the high half: 0x3A gives 3, then 10.
            // With an odd width the low half of a row's last byte is ignored.
            uint8_t b = row[x >> 1];
            out[x] = (x & 1) ? (b & 0x0F) : (b >> 4);
        }
    }
    return true;
}

std::vector<uint8_t> zq_encode(const zq_picture &pic) {
    // The zero fill matters: pixels are merged in with |=, and the unused half byte at the end of
    // an odd-width row stays 0.
    std::vector<uint8_t> out(zq_file_size(pic.width, pic.height), 0);
    std::memcpy(out.data(), ZQ_SIGNATURE, sizeof ZQ_SIGNATURE);
    std::memcpy(out.data() + ZQ_PALETTE_OFFSET, pic.palette, ZQ_PALETTE_SIZE);
    out[ZQ_BODY_OFFSET] = static_cast<uint8_t>(pic.width & 0xFF);
    out[ZQ_BODY_OFFSET + 1] = static_cast<uint8_t>(pic.width >> 8);
    // Low byte first, as get_u16le expects: 400 is stored as 0x90 0x01.
    out[ZQ_BODY_OFFSET + 2] = static_cast<uint8_t>(pic.height & 0xFF);
    out[ZQ_BODY_OFFSET + 3] = static_cast<uint8_t>(pic.height >> 8);
    size_t rb = zq_row_bytes(pic.width);
    for (int y = 0; y < pic.height; y++) {
        uint8_t *row = out.data() + ZQ_PIXELS_OFFSET + static_cast<size_t>(y) * rb;
        for (int x = 0; x < pic.width; x++) {
            // Without the mask, a value above 15 in an odd column would spill into its left
            // neighbour's half of the byte.
            uint8_t v = pic.pixels[y][x] & 0x0F;
            row[x >> 1] |= (x & 1) ? v : static_cast<uint8_t>(v << 4);
        }
    }
    return out;
}

void zq_draw(const zq_picture &pic, gfx_block *g) {
    // Limits the copy to the plane, should the picture claim a larger size.
    int w = pic.width < SCREEN_W ? pic.width : SCREEN_W;
    int h = pic.height < SCREEN_H ? pic.height : SCREEN_H;
    std::memset(g->pixels, 0, sizeof g->pixels);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) g->pixels[y][x] = pic.pixels[y][x] & 0x0F;
    for (int i = 0; i < REG_COUNT; i++)
        for (int c = 0; c < 3; c++) {
            uint8_t v = pic.palette[i][c];
            g->regs[i][c] = v > REG_LEVEL_MAX ? REG_LEVEL_MAX : v;
        }
    // Comes last, so the serial changes only once pixels and registers are both in place.
    touch(g);
}
