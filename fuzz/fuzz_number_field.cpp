// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the number field fed a key stream. The first byte chooses the
// field's width; the rest are keys (Ctrl-C, which ends the process, becomes
// an ignored control key). Checked against the field as the keyboard sees
// it: the value returned, the keys taken, the echo left on the screen and
// the cursor, and the text plane's cells.
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_keys.h"
#include "platform/machine/screen.h"

namespace fuzz_number_field {

constexpr int START_ROW = 24;  // the readout row of the bar at the bottom, 1-based
constexpr int START_COL = 10;
constexpr size_t KEY_MAX = 4096;

uint8_t keys[KEY_MAX];

struct expected {
    int value;
    size_t consumed;
    std::string text;  // what the field holds at its end, as echoed
};

int value_of(const std::string &t) {
    size_t i = 0;
    bool negative = i < t.size() && t[i] == '-';
    if (negative) i++;
    long v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') v = (v * 10 + (t[i++] - '0')) & 0xFFFF;
    if (negative) v = (0x10000 - v) & 0xFFFF;
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// The field as the keyboard sees it: digits and '-' typed, Enter ends,
// Backspace removes (or gives -999 on an empty field), Escape gives -9999,
// every other key is ignored; the field ends by itself when full.
expected model(const uint8_t *k, size_t n, int maxlen) {
    if (maxlen > NUMBER_MAX) maxlen = NUMBER_MAX;
    expected e{0, 0, ""};
    size_t i = 0;
    while (static_cast<int>(e.text.size()) < maxlen) {
        int key = i < n ? k[i] : KEY_ENTER;  // Enters after the keys
        i++;
        if ((key >= '0' && key <= '9') || key == '-') {
            e.text += static_cast<char>(key);
        } else if (key == KEY_ENTER) {
            e.value = e.text.empty() ? 0 : value_of(e.text);
            e.consumed = i;
            return e;
        } else if (key == KEY_BACKSPACE) {
            if (e.text.empty()) {
                e.value = INPUT_EMPTY_BACKSPACE;
                e.consumed = i;
                return e;
            }
            e.text.pop_back();
        } else if (key == KEY_ESCAPE) {
            e.value = INPUT_ESCAPE;
            e.consumed = i;
            return e;
        }
    }
    e.value = value_of(e.text);
    e.consumed = i;
    return e;
}

}  // namespace fuzz_number_field

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_number_field;
    if (size < 1 || size - 1 > KEY_MAX) return 0;
    fuzz_keys::install();
    int maxlen = data[0] % 13;  // 0 to 12: past the 10 that the field holds
    size_t n = size - 1;
    for (size_t i = 0; i < n; i++) keys[i] = data[1 + i] == KEY_CTRL_C ? 1 : data[1 + i];

    text_reset(&pc98.text);
    con_goto(START_ROW, START_COL);
    expected e = model(keys, n, maxlen);
    fuzz_keys::feed(keys, n, 1);
    int got = input_number(maxlen);

    FUZZ_CHECK(got == e.value);
    FUZZ_CHECK(fuzz_keys::consumed() == e.consumed);
    fuzz_check_text_plane(pc98.text);
    // The echo: the field's text where the field starts, blanks everywhere
    // else (removed characters included), the cursor just after the text.
    int col0 = START_COL - 1, len = static_cast<int>(e.text.size());
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) {
            bool in_text = r == START_ROW - 1 && c >= col0 && c < col0 + len;
            FUZZ_CHECK(pc98.text.cell[r][c].code == (in_text ? static_cast<uint8_t>(e.text[c - col0]) : ' '));
        }
    FUZZ_CHECK(pc98.text.row == START_ROW - 1);
    FUZZ_CHECK(pc98.text.col == col0 + len);
    return 0;
}
