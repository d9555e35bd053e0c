// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: reading an RGB palette file. The input is the file. Checked:
// the load succeeds, entry k takes bytes 3k to 3k + 2 as they are (a file
// that ends early gives 0 for what is missing, the bytes past 47 are not
// read), the registers show those levels limited to 15, and the file is
// left as it was.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/palette_files.h"
#include "fuzz/fuzz_check.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/machine/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_enter_work_dir();
    fuzz_write_file("in.rgb", data, size);
    for (int k = 0; k < PALETTE_SIZE; k++) editor.cur_palette[k] = {-1, -1, -1};

    FUZZ_CHECK(load_rgb_palette("in.rgb") == 0);
    for (int k = 0; k < PALETTE_SIZE; k++) {
        const int16_t *levels[3] = {&editor.cur_palette[k].red, &editor.cur_palette[k].green, &editor.cur_palette[k].blue};
        for (int c = 0; c < 3; c++) {
            size_t at = static_cast<size_t>(3 * k + c);
            int want = at < size ? data[at] : 0;
            FUZZ_CHECK(*levels[c] == want);
            FUZZ_CHECK(pc98.gfx->regs[k][c] == (want > 15 ? 15 : want));
        }
    }
    FUZZ_CHECK(fuzz_read_file("in.rgb") == std::string(reinterpret_cast<const char *>(data), size));

    // A missing file changes nothing.
    Palette before = editor.cur_palette;
    FUZZ_CHECK(load_rgb_palette("missing.rgb") == -1);
    FUZZ_CHECK(std::memcmp(&before, &editor.cur_palette, sizeof before) == 0);
    fuzz_leave_work_dir();
    return 0;
}
