// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the PNG import, in memory. The input is a PNG file; when its
// last byte is odd, its chunk CRCs are made right first. The properties are
// in png_import_check.h.
#include <cstdint>
#include <string>

#include "fuzz/png_import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string png = png_import_input(data, size);
    png_import_check(reinterpret_cast<const uint8_t *>(png.data()), png.size());
    return 0;
}
