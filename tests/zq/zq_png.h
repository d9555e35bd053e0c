// SPDX-License-Identifier: GPL-3.0-or-later
// PNG reading and writing for the picture tests (libpng's simplified API),
// and small ZQ file helpers.
#pragma once
#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "picture/zq_format.h"

struct rgb_image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // w * h * 3
    uint8_t *at(int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// Any PNG as 8-bit RGB; false when it cannot be read.
inline bool read_png_rgb(const std::string &path, rgb_image *out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    out->w = static_cast<int>(img.width);
    out->h = static_cast<int>(img.height);
    out->rgb.assign(PNG_IMAGE_SIZE(img), 0);
    bool ok = png_image_finish_read(&img, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

// An indexed PNG with the given palette (8-bit red, green, blue) and indices.
inline bool write_png_indexed(const std::string &path, int w, int h,
                              const std::vector<std::array<uint8_t, 3>> &palette,
                              const std::vector<uint8_t> &indices) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGB_COLORMAP;
    img.colormap_entries = static_cast<png_uint_32>(palette.size());
    return png_image_write_to_file(&img, path.c_str(), 0, indices.data(), 0, palette.data()) != 0;
}

// A PNG of the given format (PNG_FORMAT_RGB, PNG_FORMAT_RGBA, PNG_FORMAT_GRAY ...).
inline bool write_png_pixels(const std::string &path, int w, int h, png_uint_32 format,
                             const std::vector<uint8_t> &pixels) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = format;
    return png_image_write_to_file(&img, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

inline std::string zq_bytes(const zq_picture &pic) {
    std::vector<uint8_t> v = zq_encode(pic);
    return std::string(v.begin(), v.end());
}

inline bool zq_from_bytes(const std::string &bytes, zq_picture *pic, std::string *error = nullptr) {
    std::string ignored;
    return zq_decode(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), pic,
                     error ? error : &ignored);
}
