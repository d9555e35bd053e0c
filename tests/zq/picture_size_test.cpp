// SPDX-License-Identifier: GPL-3.0-or-later
// The declared size of a picture file, in memory: the checked-in fixtures
// (fuzz/corpus/picture_size: the 8 x 4 bars as convert wrote them, a first
// byte naming the format) and a table of headers at the edges of each
// layout. Every case is also read cut at every length, each cut in a buffer
// of its own size: no size, or the same one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_formats.h"
#include "picture/picture_size.h"
#include "support/test_support.h"
#include "zq/byte_fields.h"

namespace {

// The fixtures' first byte: a row of PICTURE_FORMATS with a size reader,
// counted in the table's order, as the fuzz target picks it.
const char *type_of(uint8_t pick) {
    // The vector is rebuilt on each call and holds the sized rows alone, so a fixture's byte
    // counts past rows that have no size reader. Adding, removing or moving a sized row in
    // PICTURE_FORMATS shifts the picks after it, and the fixtures' first bytes must then change
    // too.
    std::vector<const char *> sized;
    for (int i = 0; i < PICTURE_FORMAT_COUNT; i++)
        if (PICTURE_FORMATS[i].size) sized.push_back(PICTURE_FORMATS[i].type);
    // The remainder lets any byte value pick a row; it needs at least one sized row, or it divides
    // by zero.
    return sized[pick % sized.size()];
}

// The size of bytes, "none" when there is none.
std::string size_of(const std::string &bytes, const char *type) {
    // A copy of exactly the input's length: a std::string keeps a NUL after its last byte, which
    // would hide a read one past the end from a memory checker.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    uint32_t w = 0, h = 0;
    if (!picture_size(exact.data(), exact.size(), type, &w, &h)) return "none";
    return std::to_string(w) + "x" + std::to_string(h);
}

// Tries each proper prefix, from 0 bytes to one short of the whole; callers check the whole
// themselves. When whole is "none", a prefix that yields any size at all fails.
void expect_cuts_agree(const std::string &bytes, const char *type, const std::string &whole) {
    for (size_t n = 0; n < bytes.size(); n++) {
        std::string got = size_of(bytes.substr(0, n), type);
        if (got != "none") {
            EXPECT_EQ(got, whole) << type << " cut to " << n << " bytes";
        }
    }
}

// A segment's length counts its own two bytes: 16 = 2 + 5 ("JFIF" with its NUL) + 9. The explicit
// count of 5 is what keeps that NUL in the string.
const std::string SOI = "\xff\xd8", APP0 = "\xff\xe0" + be(16, 2) + std::string("JFIF\0", 5) + std::string(9, '\0');
// Height is stored before width. The length 17 = 2 + 1 (precision) + 2 + 2 + 1 (component count) +
// 9, three bytes for each of three components.
std::string sof(uint8_t kind, uint32_t w, uint32_t h) {
    return std::string("\xff") + static_cast<char>(kind) + be(17, 2) + "\x08" + be(h, 2) + be(w, 2) + "\x03" +
           std::string(9, '\x11');
}
const std::string SOS = "\xff\xda" + be(8, 2) + std::string(6, '\0');

// between: the screen's flags, background and aspect bytes, then any colour
// table and extensions.
std::string gif(uint32_t sw, uint32_t sh, const std::string &between, uint32_t left, uint32_t top, uint32_t fw,
                uint32_t fh) {
    // between must start with exactly three bytes, and its flags must agree with the table that
    // follows: 0x81 announces 2^(1+1) = 4 colours, hence the 12 zero bytes in that case. After the
    // descriptor's four fields come its flags, a code size, one 2-byte data block, the block
    // terminator and the trailer.
    return "GIF89a" + le(sw, 2) + le(sh, 2) + between + "," + le(left, 2) + le(top, 2) + le(fw, 2) + le(fh, 2) +
           std::string("\0\x02\x02\x44\x01\0;", 7);
}

// The outer length counts "WEBP", the 8-byte chunk header and the data: 4 + 8 + 10 = 22 for the
// VP8X case.
std::string riff(const std::string &chunk, const std::string &data) {
    std::string body = "WEBP" + chunk + le(static_cast<uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// count is written as given and not checked against entries, so callers must keep the two in step
// at 12 bytes an entry. The closing 0 says no directory follows.
std::string tiff_ii(const std::string &entries, int count) {
    return std::string("II*\0", 4) + le(8, 4) + le(static_cast<uint32_t>(count), 2) + entries + le(0, 4);
}
std::string entry_ii(uint32_t tag, uint32_t type, uint32_t v) {
    // A value shorter than the 4-byte field sits at its start with zeros after it: a SHORT of 9
    // becomes 09 00 00 00. Types not named here are written as 4 bytes.
    const int size = type == 1 ? 1 : type == 3 || type == 8 ? 2 : 4;
    return le(tag, 2) + le(type, 2) + le(1, 4) + le(v, size) + std::string(4 - size, '\0');
}

// dims is 8 bytes for a 40-byte header and 4 for the 12-byte one. With info 40 the header fills
// exactly: 4 + 8 + 28 = 40, ending at the pixel offset 54 = 14 + 40.
std::string bmp(uint32_t info, const std::string &dims) {
    return "BM" + le(0, 4) + le(0, 4) + le(54, 4) + le(info, 4) + dims + std::string(28, '\0');
}

TEST(PictureSize, EachCheckedInFixtureDeclaresItsEightByFour) {
    const std::string dir = std::string(MV_SOURCE_DIR) + "/fuzz/corpus/picture_size";
    for (const char *name : {"bars_jpg", "bars_progressive_jpg", "bars_gif", "bars_webp", "bars_lossy_webp", "bars_tif",
                             "bars_qoi", "bars_bmp", "bars_tga"}) {
        SCOPED_TRACE(name);
        std::string bytes = read_file(dir + "/" + name);
        // Guarantees a format byte and at least one byte of picture. Being an ASSERT, it ends the
        // whole test, so fixtures later in the list are not tried.
        ASSERT_GT(bytes.size(), 1u);
        const char *type = type_of(static_cast<uint8_t>(bytes[0]));
        // The format byte must go before measuring, since the reader expects the file's own
        // signature at offset 0.
        bytes.erase(0, 1);
        EXPECT_EQ(size_of(bytes, type), "8x4");
        expect_cuts_agree(bytes, type, "8x4");
    }
}

// Expected sizes follow each layout's encoding. GIF takes the larger of the screen and the image's
// far edge: 100 + 30000 by 50 + 20000 gives 30100x20050 on a 4 x 4 screen. WebP's extended and
// lossless sides are stored less one, so 639 means 640; a lossy side keeps its low 14 bits, so
// 0xC000 | 320 means 320. A BMP height of -400 counts as 400, while a negative width is refused.
TEST(PictureSize, HeadersAtTheEdgesOfEachLayout) {
    const struct {
        const char *what;
        const char *type;
        std::string bytes;
        const char *size;
    } cases[] = {
        {"JPEG: APP0, fill bytes, baseline frame", "JPG", SOI + APP0 + "\xff\xff" + sof(0xC0, 640, 400) + SOS, "640x400"},
        {"JPEG: a table (C4) is no frame", "JPG", SOI + "\xff\xc4" + be(4, 2) + std::string(2, '\0') + sof(0xC2, 7, 9), "7x9"},
        {"JPEG: scan data before any frame", "JPG", SOI + APP0 + SOS + sof(0xC0, 8, 8), "none"},
        {"JPEG: stray bytes before a marker", "JPG", SOI + APP0 + "\x12\x34" + sof(0xC0, 5, 3), "5x3"},
        {"JPEG: height 0 (left to a later marker)", "JPG", SOI + sof(0xC0, 8, 0) + SOS, "none"},
        {"JPEG: the largest sides", "JPG", SOI + sof(0xC1, 65535, 65535), "65535x65535"},
        {"JPEG: a length shorter than itself", "JPG", SOI + "\xff\xe1" + be(1, 2) + sof(0xC0, 8, 8), "none"},
        {"GIF: the screen holds the image", "GIF", gif(10, 6, std::string(3, '\0'), 1, 1, 4, 2), "10x6"},
        {"GIF: colour table and an extension, image past the screen", "GIF",
         gif(4, 4, std::string("\x81\0\0", 3) + std::string(12, '\0') + std::string("!\xf9\x04\0\0\0\0\0", 8), 100, 50,
             30000, 20000),
         "30100x20050"},
        {"GIF: the trailer before any image", "GIF", "GIF89a" + le(8, 2) + le(8, 2) + std::string("\0\0\0;", 4), "none"},
        {"GIF: a stray byte between blocks", "GIF", gif(8, 8, std::string(3, '\0') + "\x07", 0, 0, 9, 2), "9x8"},
        {"GIF: an image of width 0", "GIF", gif(8, 8, std::string(3, '\0'), 0, 0, 0, 8), "none"},
        {"WebP: extended canvas", "WEBP", riff("VP8X", std::string(4, '\0') + le(639, 3) + le(399, 3)), "640x400"},
        {"WebP: lossless", "WEBP", riff("VP8L", "\x2f" + le(15 | 7u << 14, 4) + std::string(6, '\0')), "16x8"},
        {"WebP: lossless without its signature", "WEBP", riff("VP8L", "\x2e" + le(15, 4) + std::string(6, '\0')), "none"},
        {"WebP: lossy key frame", "WEBP", riff("VP8 ", std::string("\0\0\0\x9d\x01\x2a", 6) + le(0xC000 | 320, 2) +
                                                       le(200, 2) + std::string(4, '\0')), "320x200"},
        {"WebP: lossy without its start code", "WEBP", riff("VP8 ", std::string(6, '\0') + le(320, 2) + le(200, 2) +
                                                                       std::string(4, '\0')), "none"},
        {"WebP: another first chunk", "WEBP", riff("ALPH", std::string(12, '\0')), "none"},
        {"TIFF: little-endian, LONG and SHORT", "TIF", tiff_ii(entry_ii(256, 4, 70000) + entry_ii(257, 3, 9), 2), "70000x9"},
        {"TIFF: big-endian SHORTs among other tags", "TIF",
         std::string("MM\0*", 4) + be(8, 4) + be(3, 2) + be(254, 2) + be(4, 2) + be(1, 4) + be(0, 4) + be(256, 2) +
             be(3, 2) + be(1, 4) + be(640, 2) + be(0, 2) + be(257, 2) + be(3, 2) + be(1, 4) + be(400, 2) + be(0, 2) +
             be(0, 4),
         "640x400"},
        {"TIFF: no ImageLength", "TIF", tiff_ii(entry_ii(256, 4, 8), 1), "none"},
        {"TIFF: BYTE and SLONG, the first of a repeated tag", "TIF",
         tiff_ii(entry_ii(256, 1, 200) + entry_ii(257, 9, 300) + entry_ii(256, 4, 70000), 3), "200x300"},
        {"TIFF: a negative SSHORT", "TIF", tiff_ii(entry_ii(256, 8, 0xFFFF) + entry_ii(257, 3, 8), 2), "none"},
        {"TIFF: the directory past the end", "TIF", std::string("II*\0", 4) + le(4000, 4) + std::string(8, '\0'), "none"},
        {"TIFF: a width of another type", "TIF", tiff_ii(entry_ii(256, 5, 8) + entry_ii(257, 3, 8), 2), "none"},
        {"QOI", "QOI", "qoif" + be(100000, 4) + be(3, 4) + std::string("\x04\x00", 2), "100000x3"},
        {"QOI: a side of 0", "QOI", "qoif" + be(0, 4) + be(3, 4) + std::string("\x04\x00", 2), "none"},
        {"BMP: rows from the top", "BMP", bmp(40, le(640, 4) + le(static_cast<uint32_t>(-400), 4)), "640x400"},
        {"BMP: the 12-byte header", "BMP", bmp(12, le(33, 2) + le(17, 2)), "33x17"},
        {"BMP: a negative width", "BMP", bmp(40, le(static_cast<uint32_t>(-8), 4) + le(8, 4)), "none"},
        {"TGA", "TGA", std::string("\0\0\x02", 3) + std::string(9, '\0') + le(640, 2) + le(400, 2) + "\x18\x20", "640x400"},
        {"a format it does not read", "PNG", "\x89PNG\r\n\x1a\n" + std::string(16, '\0'), "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(size_of(c.bytes, c.type), c.size);
        // This also catches an answer given too early: the GIF whose image passes its 4 x 4 screen
        // must give "none", not 4x4, when cut before the image descriptor.
        expect_cuts_agree(c.bytes, c.type, c.size);
    }
}

}  // namespace
