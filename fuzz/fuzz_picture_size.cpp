// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the declared size of a picture file. The first byte chooses
// the format (its value modulo the number of rows of PICTURE_FORMATS with a
// size reader, in the table's order), the rest is the file. Any
// bytes give no size or one of at least 1 x 1, read from inside the file
// alone, and the file less its last byte gives no size or the same one.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/picture_formats.h"
#include "picture/picture_size.h"

namespace fuzz_picture_size {

const picture_format &sized_format(uint8_t pick) {
    int count = 0;
    for (int i = 0; i < PICTURE_FORMAT_COUNT; i++) count += PICTURE_FORMATS[i].size != nullptr;
    int k = pick % count;
    for (int i = 0; i < PICTURE_FORMAT_COUNT; i++)
        if (PICTURE_FORMATS[i].size && k-- == 0) return PICTURE_FORMATS[i];
    return PICTURE_FORMATS[0];
}

}  // namespace fuzz_picture_size

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_picture_size;
    if (size < 1) return 0;
    const char *type = sized_format(data[0]).type;
    // The file in a buffer of its own exact size, so that a read past it shows.
    const std::vector<uint8_t> file(data + 1, data + size);
    uint32_t w = 0, h = 0;
    const bool found = picture_size(file.data(), file.size(), type, &w, &h);
    FUZZ_CHECK(!found || (w >= 1 && h >= 1));
    if (file.empty()) return 0;
    const std::vector<uint8_t> cut(file.begin(), file.end() - 1);
    uint32_t cw = 0, ch = 0;
    if (picture_size(cut.data(), cut.size(), type, &cw, &ch)) FUZZ_CHECK(found && cw == w && ch == h);
    return 0;
}
