// SPDX-License-Identifier: GPL-3.0-or-later
// The application icons are drawn for their size: at 16 and 24 pixels each
// of the 16 swatches is a solid square of whole pixels in a colour of its
// own (nothing blurred in between), and the scalable icon is an SVG; the
// picture type has an icon of its own, a sheet with the swatches, at every
// size, which the MIME database names for the type.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "support/test_support.h"
#include "window/x_support.h"

namespace {

const std::string ICONS = std::string(MV_BINARY_DIR) + "/icons/hicolor";

TEST(Icons, SmallSizesShowSixteenSolidSwatches) {
    for (int size : {16, 24, 32}) {
        rgb_image img;
        std::string dim = std::to_string(size) + "x" + std::to_string(size);
        ASSERT_TRUE(read_png(ICONS + "/" + dim + "/apps/morventa.png", img)) << dim;
        ASSERT_EQ(img.w, size);
        ASSERT_EQ(img.h, size);
        std::map<uint32_t, int> count;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) count[img.at(x, y)]++;
        // The ground and 16 swatches (the selection's frame from 32 on is the
        // yellow swatch's colour): no other colour.
        EXPECT_EQ(count.size(), 17u) << dim;
        const int side = size / 5;  // at least 3 pixels at 16, 4 at 24
        int swatches = 0;
        for (const auto &[colour, n] : count) {
            if (n < side * side) continue;
            // A swatch: one solid square, its top left the first pixel of its colour.
            int x0 = -1, y0 = -1;
            for (int y = 0; y < size && x0 < 0; y++)
                for (int x = 0; x < size && x0 < 0; x++)
                    if (img.at(x, y) == colour) x0 = x, y0 = y;
            bool solid = x0 + side <= size && y0 + side <= size;
            for (int y = y0; solid && y < y0 + side; y++)
                for (int x = x0; solid && x < x0 + side; x++) solid = img.at(x, y) == colour;
            swatches += solid;
        }
        EXPECT_GE(swatches, 16) << dim;
    }
}

TEST(Icons, ScalableIconIsAnSvg) {
    const std::string path = ICONS + "/scalable/apps/morventa.svg";
    std::string svg = read_file(path);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    if (access("/usr/bin/xmllint", X_OK) == 0) {
        run_result lint = run_program("/usr/bin/xmllint", {"--noout", path}, "", "/");
        EXPECT_EQ(lint.status, 0) << lint.err;
    }
}


TEST(Icons, ThePictureTypeHasASheetIconAtEverySize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::string dim = std::to_string(size) + "x" + std::to_string(size);
        std::string path = ICONS + "/" + dim + "/mimetypes/image-x-morventa-zq.png";
        std::string bytes = read_file(path);
        ASSERT_GT(bytes.size(), 33u) << dim;
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[25])), 6) << dim << ": no alpha";  // IHDR colour type RGBA
        rgb_image img;
        ASSERT_TRUE(read_png(path, img)) << dim;
        EXPECT_EQ(img.w, size);
        std::map<uint32_t, int> count;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) count[img.at(x, y)]++;
        // Clear, sheet, edge (and the fold, from 24 on) and the 16 swatches,
        // each of at least 2 x 2 pixels.
        EXPECT_GE(count.size(), 19u) << dim;
        int swatch_sized = 0;
        for (const auto &[colour, n] : count) swatch_sized += n >= 4;
        EXPECT_GE(swatch_sized, 18) << dim;
    }
    std::string svg = read_file(ICONS + "/scalable/mimetypes/image-x-morventa-zq.svg");
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    if (access("/usr/bin/xmllint", X_OK) == 0) {
        run_result lint = run_program("/usr/bin/xmllint", {"--noout", ICONS + "/scalable/mimetypes/image-x-morventa-zq.svg"}, "", "/");
        EXPECT_EQ(lint.status, 0) << lint.err;
    }
    // The MIME file names it for the type, with the generic image icon after it.
    std::string mime = read_file(std::string(MV_SOURCE_DIR) + "/data/morventa.xml");
    EXPECT_NE(mime.find("<icon name=\"image-x-morventa-zq\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<generic-icon name=\"image-x-generic\"/>"), std::string::npos);
    if (access("/usr/bin/update-mime-database", X_OK) == 0 && access("/usr/bin/gio", X_OK) == 0) {
        std::string root = make_temp_dir("type-icon");
        for (const char *sub : {"/mime", "/mime/packages"}) mkdir((root + sub).c_str(), 0755);
        write_file(root + "/mime/packages/morventa.xml", mime);
        ASSERT_EQ(run_program("/usr/bin/update-mime-database", {root + "/mime"}, "", root).status, 0);
        write_file(root + "/p.zq", read_file(MV_SAMPLE_ZQ));
        run_result info = run_program("/usr/bin/gio", {"info", "-a", "standard::icon", root + "/p.zq"}, "", root,
                                      {"XDG_DATA_DIRS=" + root + ":/usr/share", "XDG_DATA_HOME=" + root});
        EXPECT_NE(info.out.find("standard::icon: image-x-morventa-zq, image-x-generic"), std::string::npos) << info.out;
    }
}

}  // namespace
