// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the displayer's picture decoder and drawing. The input is a
// picture file. A refusal gives one line; a picture that decodes is 1 x 1 to
// 640 x 400, fills the file exactly, keeps the palette block as it is, has
// pixels 0 to 15 that encode back to the same file (the unused low half of
// an odd row's last byte aside), and draws inside its own rectangle of the
// 640 x 400 plane with the registers limited to 15.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "picture/zq_format.h"
#include "fuzz/fuzz_check.h"
#include "platform/machine/screen.h"

namespace fuzz_zq_decode {

zq_picture pic;
gfx_block plane;

}  // namespace fuzz_zq_decode

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_zq_decode;
    std::string error;
    zq_decode_code code = ZQ_DECODE_EXTRA_BYTES;
    if (!zq_decode(data, size, &pic, &error, &code)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(error.find('\n') == std::string::npos);
        // The reason is the one the file's first fault gives.
        zq_decode_code want = ZQ_DECODE_EXTRA_BYTES;
        const unsigned w = size >= ZQ_PIXELS_OFFSET ? data[51] | data[52] << 8 : 0;
        const unsigned h = size >= ZQ_PIXELS_OFFSET ? data[53] | data[54] << 8 : 0;
        if (size < 3 || std::memcmp(data, ZQ_SIGNATURE, 3) != 0) want = ZQ_DECODE_NO_SIGNATURE;
        else if (size < ZQ_PIXELS_OFFSET) want = ZQ_DECODE_NO_SIZE;
        else if (w < 1 || w > ZQ_MAX_W || h < 1 || h > ZQ_MAX_H) want = ZQ_DECODE_BAD_SIZE;
        else if (size < zq_file_size(static_cast<int>(w), static_cast<int>(h))) want = ZQ_DECODE_CUT_SHORT;
        FUZZ_CHECK(code == want);
        return 0;
    }
    FUZZ_CHECK(code == ZQ_DECODE_OK);
    FUZZ_CHECK(pic.width >= 1 && pic.width <= ZQ_MAX_W);
    FUZZ_CHECK(pic.height >= 1 && pic.height <= ZQ_MAX_H);
    FUZZ_CHECK(size == zq_file_size(pic.width, pic.height));
    FUZZ_CHECK(std::memcmp(pic.palette, data + ZQ_PALETTE_OFFSET, ZQ_PALETTE_SIZE) == 0);
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++) FUZZ_CHECK(pic.pixels[y][x] < ZQ_COLOURS);

    std::vector<uint8_t> again = zq_encode(pic);
    FUZZ_CHECK(again.size() == size);
    size_t rb = zq_row_bytes(pic.width);
    for (size_t i = 0; i < size; i++) {
        bool pad = i >= ZQ_PIXELS_OFFSET && (pic.width & 1) && (i - ZQ_PIXELS_OFFSET) % rb == rb - 1;
        uint8_t mask = pad ? 0xF0 : 0xFF;
        FUZZ_CHECK((again[i] & mask) == (data[i] & mask));
    }

    std::memset(&plane, 0xFF, sizeof plane);
    zq_draw(pic, &plane);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            bool inside = x < pic.width && y < pic.height;
            FUZZ_CHECK(plane.pixels[y][x] == (inside ? pic.pixels[y][x] : 0));
        }
    for (int i = 0; i < REG_COUNT; i++)
        for (int c = 0; c < 3; c++) {
            uint8_t v = pic.palette[i][c];
            FUZZ_CHECK(plane.regs[i][c] == (v > 15 ? 15 : v));
        }
    return 0;
}
