// SPDX-License-Identifier: GPL-3.0-or-later
// The headless frontend: no window; the keys are the bytes of standard
// input, read in large chunks into the key queue, one byte per key.
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/frontends/frontend_choice.h"

namespace {

constexpr size_t CHUNK = 65536;
bool ended;  // standard input ended or cannot be read

int headless_open(void) { return FRONTEND_OK; }

bool headless_wait_key(void) {
    if (frontend_keys_waiting()) return true;
    if (ended) return false;
    uint8_t buf[CHUNK];
    for (;;) {
        ssize_t k = read(0, buf, CHUNK);
        if (k > 0) {
            frontend_push_keys(buf, static_cast<size_t>(k));
            return true;
        }
        if (k < 0 && errno == EINTR) continue;
        ended = true;
        return false;
    }
}

void headless_nothing(void) {}
void headless_nothing_on(bool) {}

}  // namespace

const frontend headless_frontend = {
    "headless", headless_open, headless_nothing, headless_wait_key,
    headless_nothing_on, headless_nothing_on,
};
