// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the console byte-stream interpreter. Any byte stream leaves
// a text plane of valid cells and pairs with the cursor on it, and the same
// plane whether the stream arrives whole, byte by byte or cut anywhere.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "platform/machine/screen.h"

namespace fuzz_console {

text_plane whole, bytewise, cut;

bool same_plane(const text_plane &a, const text_plane &b) {
    return std::memcmp(a.cell, b.cell, sizeof a.cell) == 0 && a.row == b.row && a.col == b.col &&
           a.attr == b.attr && a.parser.state == b.parser.state;
}

}  // namespace fuzz_console

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_console;
    text_reset(&whole);
    text_reset(&bytewise);
    text_reset(&cut);

    text_feed(&whole, data, size);
    fuzz_check_text_plane(whole);

    for (size_t i = 0; i < size; i++) text_feed(&bytewise, data + i, 1);
    FUZZ_CHECK(same_plane(whole, bytewise));

    // A cut chosen by the input itself, so that the fuzzer can steer it.
    size_t at = size ? data[0] * size / 256 : 0;
    text_feed(&cut, data, at);
    text_feed(&cut, data + at, size - at);
    FUZZ_CHECK(same_plane(whole, cut));
    return 0;
}
