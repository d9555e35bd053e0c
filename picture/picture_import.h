// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of every format zqconv reads to ZQ pictures (picture_formats.h):
// PNG goes to png_import, any other through its decoder (picture_decode.h),
// whose rows are kept whole when the picture fits or fitted as they come
// (fit.h), then converted under the same rules as an 8-bit RGBA PNG.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/picture_decode.h"
#include "picture/picture_formats.h"
#include "picture/png_import.h"

// The picture in data[0..n), decoded by decode (its format's), into *pic
// under opt; false with the refusal in *result. format names the format in
// messages. Reads nothing outside data; writes *pic only on success.
bool picture_import(const uint8_t *data, size_t n, picture_decoder decode, const picture_format &format,
                    const png_import_options &opt, zq_picture *pic, png_import_result *result);
