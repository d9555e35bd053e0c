// SPDX-License-Identifier: GPL-3.0-or-later
// The width and height a picture file declares, read from its headers
// alone, for the formats zqconv decodes through its image module. A decoder
// sizes its pixel buffer from these fields before it reads any pixel, so a
// file of a few hundred bytes can ask for gigabytes; zqconv checks the
// declared size first. Reads nothing outside data; allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>

// type names the format as the image module does: "JPG", "GIF", "WEBP",
// "TIF", "QOI", "BMP" or "TGA". True with the largest width and height the
// headers give (for a GIF the screen and its first image, for a WebP the
// canvas), each at least 1; false when they cannot be found.
bool picture_size(const uint8_t *data, size_t n, const char *type, uint32_t *width, uint32_t *height);

// Each format's reader, its row's size (picture_formats.h), the same rule.
bool jpeg_size(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
bool gif_size(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
bool webp_size(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
bool tiff_size(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
bool qoi_size(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
bool bmp_size(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
bool tga_size(const uint8_t *data, size_t n, uint32_t *width, uint32_t *height);
