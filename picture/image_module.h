// SPDX-License-Identifier: GPL-3.0-or-later
// The picture formats zqconv reads besides PNG (JPEG, WebP, GIF, BMP, TIFF,
// TGA, QOI), decoded by SDL2_image in a module of the program's own,
// zqconv-images.so, loaded only when such a file is given, so that a PNG
// conversion never maps SDL or the decoders. Only plain C crosses between
// the program and the module.
#pragma once
#include <cstddef>
#include <cstdint>

// The module's one entry: decodes the file's bytes, data[0..n) (type, as
// zqconv names the format: "JPG", "TGA"...), as 8-bit RGBA, first frame
// only: the bytes whose declared size zqconv checked are the ones decoded.
// On success *rgba is malloc'd w x h x 4 bytes (the caller frees it); on
// failure it is null and error holds one line.
#define IMAGE_MODULE_ENTRY "zqconv_image_decode_v2"
typedef int (*image_module_entry)(const uint8_t *data, size_t n, const char *type, uint8_t **rgba, int *w,
                                  int *h, char *error, size_t error_size);
