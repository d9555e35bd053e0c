// SPDX-License-Identifier: GPL-3.0-or-later
// The key queue: the bytes not yet taken, from head on. The storage is
// reused once the queue runs empty, so a long session does not grow it.
#include "platform/machine/key_queue.h"

#include <string>

namespace {

std::string keys;  // queued bytes; keys[head] is the next one
size_t head;

}  // namespace

void key_queue_push(const uint8_t *bytes, size_t n) {
    if (bytes && n) keys.append(reinterpret_cast<const char *>(bytes), n);
}

int key_queue_take(void) {
    if (head >= keys.size()) return -1;
    int k = static_cast<uint8_t>(keys[head++]);
    if (head == keys.size()) key_queue_clear();
    return k;
}

bool key_queue_empty(void) { return head >= keys.size(); }

void key_queue_clear(void) {
    keys.clear();
    head = 0;
}
