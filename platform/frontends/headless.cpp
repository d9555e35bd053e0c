// SPDX-License-Identifier: GPL-3.0-or-later
// The headless frontend: no window; the keys are the bytes of standard
// input, read in large chunks and handed out one byte per key.
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/frontends/frontend.h"

namespace {

constexpr size_t CHUNK = 65536;
uint8_t buf[CHUNK];
size_t have, next;
bool ended;

int headless_open(void) { return FRONTEND_OK; }

int headless_read_key(void) {
    if (next < have) return buf[next++];
    if (ended) return -1;
    for (;;) {
        ssize_t k = read(0, buf, CHUNK);
        if (k > 0) {
            have = static_cast<size_t>(k);
            next = 1;
            return buf[0];
        }
        if (k < 0 && errno == EINTR) continue;
        ended = true;  // end of input, or an input that cannot be read
        have = next = 0;
        return -1;
    }
}

void headless_nothing(void) {}
void headless_nothing_on(bool) {}

}  // namespace

const frontend headless_frontend = {
    "headless", headless_open, headless_nothing, headless_read_key,
    headless_nothing_on, headless_nothing_on,
};
