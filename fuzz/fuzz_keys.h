// SPDX-License-Identifier: GPL-3.0-or-later
// A keyboard for fuzz targets: the input's bytes are the keys, then Enter
// for as long as a field still reads, up to a bound that no field may pass.
// It stands in as the window frontend, so getch never reaches the end of
// input (which ends the process).
#pragma once
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_check.h"
#include "platform/display/bgi.h"
#include "platform/frontends/frontend_choice.h"

namespace fuzz_keys {

inline const uint8_t *keys;
inline size_t key_count;
inline size_t key_next;
inline size_t tail_reads;  // Enters handed out after the keys ran out
inline size_t tail_limit;

inline int open_screen(void) { return grOk; }
inline void nothing(void) {}
inline void nothing_on(bool) {}

// One key at a time into the key queue, so that consumed() counts the keys read.
inline bool wait_key(void) {
    uint8_t k = 13;
    if (key_next < key_count) {
        k = keys[key_next++];
    } else {
        ++tail_reads;
        FUZZ_CHECK(tail_reads <= tail_limit);
    }
    frontend_push_keys(&k, 1);
    return true;
}

inline const frontend keyboard = {
    "fuzz", open_screen, nothing, wait_key, nothing_on, nothing_on,
};

inline bool installed;

// Makes getch take its keys from here (MORVENTA_VIDEO unset selects the
// registered window frontend); once a process, on a target's first input.
inline void install(void) {
    if (installed) return;
    unsetenv("MORVENTA_VIDEO");
    frontend_register_window(&keyboard);
    installed = true;
}

// The next field reads these keys, then at most limit Enters.
inline void feed(const uint8_t *k, size_t n, size_t limit) {
    keys = k;
    key_count = n;
    key_next = 0;
    tail_reads = 0;
    tail_limit = limit;
}

// Keys read so far, the Enters after the input included.
inline size_t consumed(void) { return key_next + tail_reads; }

}  // namespace fuzz_keys
