// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG import's refusals in memory: each fault of a file built chunk by
// chunk gives its own code (png_import_code_name) and one sentence.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "picture/png_import.h"
#include "zq/png_build.h"

namespace {

// A PNG of w x h, colour type and bit depth 8, of the rows given (each a
// filter byte 0 then the row's bytes), with extra chunks before IDAT.
std::string png_of(uint32_t w, uint32_t h, int colour_type, const std::string &rows, const std::string &before = "",
                   uint64_t extra_zeros = 0) {
    const std::string ihdr = png_be32(w) + png_be32(h) + std::string{8, static_cast<char>(colour_type), 0, 0, 0};
    return png_signature() + png_chunk("IHDR", ihdr) + before + png_chunk("IDAT", png_deflate(rows, extra_zeros)) +
           png_chunk("IEND", "");
}

std::string grey_row(int w, int first) {
    std::string r(1, '\0');
    for (int x = 0; x < w; x++) r += static_cast<char>(first + x);
    return r;
}

}  // namespace

TEST(PngImport, EachFaultGivesItsCode) {
    const std::string grey = png_of(2, 1, 0, grey_row(2, 0));
    const struct {
        const char *what;
        std::string png;
        const char *code;
    } cases[] = {
        {"a GIF", "GIF89a" + std::string(40, '\0'), "not-png"},
        {"a spoiled IHDR", grey.substr(0, 29) + "\xff" + grey.substr(30), "corrupt"},
        {"cut inside its image data", grey.substr(0, grey.size() - 16), "truncated"},
        {"image data past the last row", png_of(2, 1, 0, grey_row(2, 0), "", 1 << 12), "extra-data"},
        {"641 pixels wide", png_of(641, 1, 0, grey_row(641, 0)), "too-large"},
        {"17 greys", png_of(17, 1, 0, grey_row(17, 0)), "too-many-colours"},
        {"a pixel of alpha 0", png_of(1, 1, 4, std::string("\0\x80\x00", 3)), "transparent"},
        {"an index past its palette", png_of(1, 1, 3, std::string("\0\x05", 2), png_chunk("PLTE", std::string(6, '\0'))),
         "bad-index"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto pic = std::make_unique<zq_picture>();
        png_import_result r;
        EXPECT_FALSE(png_import(reinterpret_cast<const uint8_t *>(c.png.data()), c.png.size(), png_import_options(),
                                pic.get(), &r));
        EXPECT_STREQ(png_import_code_name(r.code), c.code) << r.message;
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(r.message.find('\n'), std::string::npos);
    }
}
