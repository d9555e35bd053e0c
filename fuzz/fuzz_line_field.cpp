// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the line field fed a key stream. The first byte chooses the
// most bytes the field stores; the rest are keys (a Ctrl-C that would end the
// process becomes an ignored control key; as the second byte of a pair it
// stays). Checked against the field as the keyboard sees it: the count
// returned, the bytes stored and the NUL fill, nothing written past dest's
// maxlen + 1 bytes, the keys taken, and the echo on the screen.
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_keys.h"
#include "platform/machine/screen.h"

namespace fuzz_line_field {

constexpr int START_ROW = 24;
constexpr int START_COL = 40;
constexpr size_t KEY_MAX = 4096;
constexpr size_t DEST_SIZE = 512;  // room for maxlen + 1 and a guard after it
constexpr uint8_t GUARD = 0xEE;

uint8_t keys[KEY_MAX];
uint8_t dest[DEST_SIZE];
text_plane echo_plane;

bool lead(int b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

struct expected {
    int result;
    size_t consumed;
    std::string line;  // the bytes kept, before the cut to maxlen
    std::string echo;  // the console bytes the field writes
};

// The field as the keyboard sees it. A line holds at most 255 bytes: keys
// that do not fit are taken and dropped, a pair whole.
expected model(const uint8_t *k, size_t n) {
    expected e{0, 0, "", ""};
    std::string kinds;  // one mark per character kept: 's' or 'd'
    size_t i = 0;
    auto next = [&]() -> int { return i < n ? k[i++] : (i++, KEY_ENTER); };
    for (;;) {
        int key = next();
        if (key == KEY_ENTER) break;
        if (key == KEY_ESCAPE) {
            e.line.clear();
            break;
        }
        if (key == KEY_BACKSPACE) {
            if (kinds.empty()) {
                e.result = INPUT_EMPTY_BACKSPACE;
                e.consumed = i;
                return e;
            }
            bool pair = kinds.back() == 'd';
            kinds.pop_back();
            e.line.resize(e.line.size() - (pair ? 2 : 1));
            e.echo += pair ? "\b\b  \b\b" : "\b \b";
            continue;
        }
        if (key < 0x20) continue;
        if (lead(key)) {
            int trail = next();
            if (e.line.size() + 2 <= LINE_FIELD_MAX) {
                e.line += static_cast<char>(key);
                e.line += static_cast<char>(trail);
                e.echo += static_cast<char>(key);
                e.echo += static_cast<char>(trail);
                kinds += 'd';
            }
            continue;
        }
        if (e.line.size() + 1 <= LINE_FIELD_MAX) {
            e.line += static_cast<char>(key);
            e.echo += static_cast<char>(key);
            kinds += 's';
        }
    }
    e.consumed = i;
    return e;
}

// The console bytes as the screen gets them: each LF as CR LF.
void feed_text_mode(text_plane *tp, const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    text_feed(tp, reinterpret_cast<const uint8_t *>(out.data()), out.size());
}

}  // namespace fuzz_line_field

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_line_field;
    if (size < 1 || size - 1 > KEY_MAX) return 0;
    fuzz_keys::install();
    int maxlen = data[0];
    size_t n = size - 1;
    bool trail = false;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = data[1 + i];
        if (trail) trail = false;
        else if (b == KEY_CTRL_C) b = 1;
        else if (lead(b)) trail = true;
        keys[i] = b;
    }

    std::memset(dest, GUARD, sizeof dest);
    text_reset(&pc98.text);
    con_goto(START_ROW, START_COL);
    expected e = model(keys, n);
    fuzz_keys::feed(keys, n, 2);
    int got = input_line(reinterpret_cast<char *>(dest), maxlen);

    FUZZ_CHECK(fuzz_keys::consumed() == e.consumed);
    if (e.result == INPUT_EMPTY_BACKSPACE) {
        FUZZ_CHECK(got == INPUT_EMPTY_BACKSPACE);
        for (uint8_t b : dest) FUZZ_CHECK(b == GUARD);
    } else {
        size_t kept = e.line.size() < static_cast<size_t>(maxlen) ? e.line.size() : static_cast<size_t>(maxlen);
        FUZZ_CHECK(got == static_cast<int>(kept));
        FUZZ_CHECK(std::memcmp(dest, e.line.data(), kept) == 0);
        for (size_t i = kept; i <= static_cast<size_t>(maxlen); i++) FUZZ_CHECK(dest[i] == 0);
        for (size_t i = static_cast<size_t>(maxlen) + 1; i < DEST_SIZE; i++) FUZZ_CHECK(dest[i] == GUARD);
    }

    fuzz_check_text_plane(pc98.text);
    text_reset(&echo_plane);
    feed_text_mode(&echo_plane, "\x1b[" + std::to_string(START_ROW) + ";" + std::to_string(START_COL) + "H");
    feed_text_mode(&echo_plane, e.echo);
    FUZZ_CHECK(std::memcmp(pc98.text.cell, echo_plane.cell, sizeof pc98.text.cell) == 0);
    FUZZ_CHECK(pc98.text.row == echo_plane.row && pc98.text.col == echo_plane.col);
    return 0;
}
