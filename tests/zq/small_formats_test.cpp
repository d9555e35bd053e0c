// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv's own readers of BMP, TGA and QOI, in memory: a table of files
// written here, each at an edge of its layout (bit depths and palettes,
// run lengths across rows, masks, origins, every QOI op), with the pixels
// each must give; cut files and indices past a palette refused with a code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_decode.h"
#include "zq/byte_fields.h"

namespace {

struct decoded {
    int code = -1;
    std::string message;
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

decoded decode(picture_decoder d, const std::string &file) {
    decoded out;
    auto header = [](void *ctx, const picture_header *h, uint32_t *lw, uint32_t *lh) {
        auto *o = static_cast<decoded *>(ctx);
        o->w = h->width, o->h = h->height;
        *lw = h->width, *lh = h->height;
        return 1;
    };
    auto start = [](void *ctx, uint32_t w, uint32_t h) {
        static_cast<decoded *>(ctx)->rgba.assign(static_cast<size_t>(w) * h * 4, 0xEE);
        return 1;
    };
    auto rows = [](void *ctx, const uint8_t *rgba, uint32_t y, uint32_t count, size_t stride) {
        auto *o = static_cast<decoded *>(ctx);
        for (uint32_t i = 0; i < count; i++)
            std::copy(rgba + stride * i, rgba + stride * i + o->w * 4, o->rgba.begin() + (y + i) * o->w * 4);
        return 1;
    };
    const picture_sink sink{&out, header, start, rows};
    std::vector<uint8_t> bytes(file.begin(), file.end());  // a buffer of its exact size
    picture_decode_call call{};
    call.data = bytes.data();
    call.size = bytes.size();
    call.sink = &sink;
    d(&call);
    out.code = call.code;
    out.message = call.message;
    return out;
}

// RGBA of the pixels, row by row, as bytes.
std::vector<uint8_t> px(std::initializer_list<std::initializer_list<int>> pixels) {
    std::vector<uint8_t> v;
    for (auto p : pixels)
        for (int c : p) v.push_back(static_cast<uint8_t>(c));
    return v;
}

// A BMP: the file header, an info header of `info` bytes (12: the core
// one), then extra (masks, palette), then the pixels.
std::string bmp(uint32_t info, int32_t w, int32_t h, uint32_t bpp, uint32_t compression, const std::string &extra,
                const std::string &pixels, uint32_t colours = 0) {
    std::string head;
    if (info == 12) head = le(12, 4) + le(static_cast<uint32_t>(w), 2) + le(static_cast<uint32_t>(h), 2) + le(1, 2) + le(bpp, 2);
    else {
        head = le(info, 4) + le(static_cast<uint32_t>(w), 4) + le(static_cast<uint32_t>(h), 4) + le(1, 2) + le(bpp, 2) +
               le(compression, 4) + le(static_cast<uint32_t>(pixels.size()), 4) + le(0, 4) + le(0, 4) + le(colours, 4) +
               le(0, 4);
        head.resize(info, '\0');
    }
    const uint32_t offset = static_cast<uint32_t>(14 + head.size() + extra.size());
    return "BM" + le(static_cast<uint32_t>(offset + pixels.size()), 4) + le(0, 4) + le(offset, 4) + head + extra + pixels;
}
std::string bgr0(std::initializer_list<std::initializer_list<int>> colours) {  // a BMP palette
    std::string s;
    for (auto c : colours) {
        auto it = c.begin();
        const int r = it[0], g = it[1], b = it[2];
        s += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), '\0'};
    }
    return s;
}

// A TGA: its 18-byte header, then the colour map and data given.
std::string tga(int type, int map_type, int map_first, int map_len, int map_depth, int w, int h, int depth, int desc,
                const std::string &rest) {
    return std::string{'\0', static_cast<char>(map_type), static_cast<char>(type)} + le(map_first, 2) + le(map_len, 2) +
           static_cast<char>(map_depth) + le(0, 2) + le(0, 2) + le(w, 2) + le(h, 2) + static_cast<char>(depth) +
           static_cast<char>(desc) + rest;
}

std::string qoi(uint32_t w, uint32_t h, int channels, const std::string &ops) {
    return "qoif" + be(w, 4) + be(h, 4) + static_cast<char>(channels) + '\0' + ops + std::string(7, '\0') + "\x01";
}

const std::string RED("\x00\x00\xff", 3), GREEN("\x00\xff\x00", 3), BLUE("\xff\x00\x00", 3);  // as BMP and TGA store them

}  // namespace

TEST(SmallFormats, EachLayoutGivesItsPixels) {
    const std::string black_white = bgr0({{0, 0, 0}, {255, 255, 255}});
    const struct {
        const char *name;
        picture_decoder decoder;
        std::string file;
        uint32_t w, h;
        std::vector<uint8_t> rgba;
    } cases[] = {
        // 1 bit a pixel from the bottom row up: the top row is stored last.
        {"bmp 1-bit", picture_decode_bmp, bmp(40, 3, 2, 1, 0, black_white, std::string("\xa0\0\0\0\x40\0\0\0", 8)), 3, 2,
         px({{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}})},
        // 4 bits, top-down (a negative height), three colours named.
        {"bmp 4-bit top-down", picture_decode_bmp,
         bmp(40, 3, -1, 4, 0, bgr0({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}), std::string("\x20\x10\0\0", 4), 3), 3, 1,
         px({{0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}})},
        // RLE8: runs, a line's end, an absolute run padded to a word, the
        // picture's end leaving the last pixel at index 0.
        {"bmp rle8", picture_decode_bmp,
         bmp(40, 4, 2, 8, 1, bgr0({{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}),
             std::string("\x02\x01\x02\x02\x00\x00\x00\x03\x00\x01\x02\x00\x00\x01", 14), 3),
         4, 2,
         px({{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255},
             {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}})},
        // RLE4: a run of 4 pixels alternating its two indices.
        {"bmp rle4", picture_decode_bmp,
         bmp(40, 4, 1, 4, 2, bgr0({{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}), std::string("\x04\x12\x00\x01", 4), 3), 4, 1,
         px({{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}})},
        // 16 bits with 5-6-5 masks after a 40-byte header.
        {"bmp 565", picture_decode_bmp,
         bmp(40, 2, 1, 16, 3, le(0xF800, 4) + le(0x07E0, 4) + le(0x001F, 4), le(0xF800, 2) + le(0x07E0, 2)), 2, 1,
         px({{255, 0, 0, 255}, {0, 255, 0, 255}})},
        // 32 bits of BI_RGB whose fourth byte is 0 throughout: opaque.
        {"bmp 32-bit no alpha", picture_decode_bmp, bmp(40, 1, 1, 32, 0, "", std::string("\x10\x20\x30\x00", 4)), 1, 1,
         px({{0x30, 0x20, 0x10, 255}})},
        // A version 5 header whose masks give alpha.
        {"bmp v5 alpha", picture_decode_bmp,
         [] {
             std::string s = bmp(124, 1, 1, 32, 3, "", std::string("\x10\x20\x30\x80", 4));
             const std::string masks = le(0x00FF0000, 4) + le(0x0000FF00, 4) + le(0x000000FF, 4) + le(0xFF000000, 4);
             return s.replace(54, 16, masks);
         }(),
         1, 1, px({{0x30, 0x20, 0x10, 0x80}})},
        // The 12-byte core header, 24 bits.
        {"bmp core 24-bit", picture_decode_bmp, bmp(12, 2, 1, 24, 0, "", RED + GREEN + std::string(2, '\0')), 2, 1,
         px({{255, 0, 0, 255}, {0, 255, 0, 255}})},
        // TGA 24 bits from the bottom left.
        {"tga 24-bit", picture_decode_tga, tga(2, 0, 0, 0, 0, 2, 2, 24, 0, RED + GREEN + BLUE + "\xff\xff\xff"), 2, 2,
         px({{0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}})},
        // RLE, 32 bits with 8 alpha bits from the top: a run packet across
        // the row's end, then a raw one.
        {"tga rle 32-bit", picture_decode_tga,
         tga(10, 0, 0, 0, 0, 3, 2, 32, 0x28, std::string("\x83\x01\x02\x03\x04\x01\x10\x20\x30\x40\x50\x60\x70\x80", 14)),
         3, 2,
         px({{3, 2, 1, 4}, {3, 2, 1, 4}, {3, 2, 1, 4}, {3, 2, 1, 4}, {0x30, 0x20, 0x10, 0x40}, {0x70, 0x60, 0x50, 0x80}})},
        // Colour-mapped RLE, the map starting at index 1.
        {"tga mapped", picture_decode_tga, tga(9, 1, 1, 2, 24, 2, 1, 8, 0x20, RED + BLUE + std::string("\x01\x01\x02", 3)),
         2, 1, px({{255, 0, 0, 255}, {0, 0, 255, 255}})},
        // Grey, stored from the right.
        {"tga grey mirrored", picture_decode_tga, tga(3, 0, 0, 0, 0, 2, 1, 8, 0x30, "\x10\x20"), 2, 1,
         px({{0x20, 0x20, 0x20, 255}, {0x10, 0x10, 0x10, 255}})},
        // 16 bits with one alpha bit.
        {"tga 16-bit", picture_decode_tga, tga(2, 0, 0, 0, 0, 2, 1, 16, 0x21, std::string("\x00\xfc\x1f\x00", 4)), 2, 1,
         px({{255, 0, 0, 255}, {0, 0, 255, 0}})},
        // QOI: RGBA, DIFF, LUMA, then INDEX and a RUN into the next row.
        {"qoi ops", picture_decode_qoi, qoi(3, 2, 4, std::string("\xff\x0a\x14\x1e\x28\x76\xa5\xa5\x0c\xc1", 10)), 3, 2,
         px({{10, 20, 30, 40}, {11, 19, 30, 40}, {18, 24, 32, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}})},
        // Three channels: alpha is not kept.
        {"qoi rgb", picture_decode_qoi, qoi(1, 1, 3, std::string("\xff\x0a\x14\x1e\x28", 5)), 1, 1, px({{10, 20, 30, 255}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        decoded d = decode(c.decoder, c.file);
        ASSERT_EQ(d.code, PICTURE_DECODE_OK) << d.message;
        EXPECT_EQ(d.w, c.w);
        EXPECT_EQ(d.h, c.h);
        EXPECT_EQ(d.rgba, c.rgba);
        // Cut anywhere, each is refused, or (cut in what follows the last
        // pixel) gives the same pixels.
        for (size_t n = 0; n < c.file.size(); n++) {
            decoded cut = decode(c.decoder, c.file.substr(0, n));
            if (cut.code == PICTURE_DECODE_OK) EXPECT_EQ(cut.rgba, c.rgba) << "cut to " << n;
            else EXPECT_NE(cut.message, "") << "cut to " << n;
        }
    }
}

TEST(SmallFormats, BrokenFilesAreRefusedWithTheirReason) {
    const struct {
        const char *name;
        picture_decoder decoder;
        std::string file;
        int code;
        const char *says;
    } cases[] = {
        {"bmp index past its palette", picture_decode_bmp, bmp(40, 1, 1, 8, 0, bgr0({{0, 0, 0}}), std::string("\x05\0\0\0", 4), 1),
         PICTURE_DECODE_CORRUPT, "not a valid BMP file (pixel (0, 0) has colour index 5, beyond its palette of 1)"},
        {"bmp rows cut", picture_decode_bmp, bmp(40, 4, 4, 24, 0, "", std::string(20, '\0')), PICTURE_DECODE_TRUNCATED,
         "not a valid BMP file (it ends before its last row)"},
        {"bmp of PNG data", picture_decode_bmp, bmp(40, 1, 1, 0, 5, "", "\x89PNG"), PICTURE_DECODE_UNSUPPORTED,
         "a BMP of compression 5 (PNG) is not read"},
        {"tga cut", picture_decode_tga, tga(2, 0, 0, 0, 0, 4, 4, 24, 0, std::string(30, '\x40')), PICTURE_DECODE_TRUNCATED,
         "not a valid TGA file (it ends before its last row)"},
        {"tga index past its map", picture_decode_tga, tga(1, 1, 0, 1, 24, 1, 1, 8, 0, RED + "\x03"), PICTURE_DECODE_CORRUPT,
         "not a valid TGA file (a pixel has colour index 3, beyond its colour map)"},
        {"qoi without its end", picture_decode_qoi,
         "qoif" + be(1, 4) + be(1, 4) + std::string("\x04\x00\xfe\x01\x02\x03", 6) + std::string(8, '\0'),
         PICTURE_DECODE_TRUNCATED, "not a valid QOI file (it has no end mark after its last pixel)"},
        {"qoi of 5 channels", picture_decode_qoi, qoi(1, 1, 5, "\xfe\x01\x02\x03"), PICTURE_DECODE_CORRUPT,
         "not a valid QOI file (its channels or colour space are of no known value)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        decoded d = decode(c.decoder, c.file);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.message, c.says);
    }
}
