// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the picture file's palette read (M and start-up) and save
// (S). The input is the picture file. The load must rebuild the name, read
// bytes 3 to 50 as they are (0 for what the file lacks) and show them limited
// to 15; the save, of a palette taken from the input too, must change bytes 3
// to 50 only (a shorter file grows to 51 bytes, keeping its first bytes), and
// a save into a missing file must create nothing. No displayer is found
// (PATH is emptied for the call and none lies beside the fuzzer), so the
// load reads the file without running one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/palette_files.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_keys.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/machine/screen.h"
#include "settings/settings.h"

namespace fuzz_zq_palette {

constexpr size_t HEAD = 51;  // bytes 0 to 2, then the 48-byte palette block

}  // namespace fuzz_zq_palette

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_zq_palette;
    fuzz_keys::install();
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", "/nonexistent-morventa-fuzz", 1);
    fuzz_enter_work_dir();
    text_reset(&pc98.text);
    const std::string before(reinterpret_cast<const char *>(data), size);
    fuzz_write_file("PIC.zq", data, size);

    // Load: "dir\PIC.old" becomes "PIC.zq", read in the current folder.
    std::strcpy(editor.zq_name, " dir\\PIC.old");
    for (int k = 0; k < PALETTE_SIZE; k++) editor.cur_palette[k] = {-1, -1, -1};
    FUZZ_CHECK(load_zq_palette(editor.zq_name) == 0);
    FUZZ_CHECK(std::strcmp(editor.zq_name, "PIC.zq") == 0);
    for (int k = 0; k < PALETTE_SIZE; k++) {
        const int16_t levels[3] = {editor.cur_palette[k].red, editor.cur_palette[k].green, editor.cur_palette[k].blue};
        for (int c = 0; c < 3; c++) {
            size_t at = 3 + static_cast<size_t>(3 * k + c);
            int want = at < size ? data[at] : 0;
            FUZZ_CHECK(levels[c] == want);
            FUZZ_CHECK(pc98.gfx->regs[k][c] == (want > 15 ? 15 : want));
        }
    }
    FUZZ_CHECK(fuzz_read_file("PIC.zq") == before);

    // Save a palette made from the input (levels 0 to 255, as files carry).
    uint8_t saved[48];
    for (int i = 0; i < 48; i++) saved[i] = static_cast<uint8_t>(size ? data[(static_cast<size_t>(i) * 7) % size] ^ 0x5A : i);
    for (int k = 0; k < PALETTE_SIZE; k++) editor.cur_palette[k] = {saved[3 * k], saved[3 * k + 1], saved[3 * k + 2]};
    fuzz_keys::feed(nullptr, 0, 1);  // the wait after the message: Enter
    save_zq_palette();
    std::string after = fuzz_read_file("PIC.zq");
    FUZZ_CHECK(after.size() == (size > HEAD ? size : HEAD));
    for (size_t i = 0; i < 3 && i < size; i++) FUZZ_CHECK(after[i] == before[i]);
    FUZZ_CHECK(std::memcmp(after.data() + 3, saved, 48) == 0);
    for (size_t i = HEAD; i < size; i++) FUZZ_CHECK(after[i] == before[i]);
    fuzz_check_text_plane(pc98.text);

    // A save into a file that is not there creates none.
    std::strcpy(editor.zq_name, "GONE.zq");
    fuzz_keys::feed(nullptr, 0, 1);
    save_zq_palette();
    bool exists = true;
    fuzz_read_file("GONE.zq", &exists);
    FUZZ_CHECK(!exists);

    fuzz_leave_work_dir();
    setenv("PATH", old_path.c_str(), 1);
    return 0;
}
