// SPDX-License-Identifier: GPL-3.0-or-later
// Writing RGB PNG files.
#pragma once
#include <cstdint>

// Writes w x h pixels of R G B bytes as an 8-bit RGB PNG. false on failure.
bool write_png_rgb(const char *path, const uint8_t *rgb, int w, int h);
