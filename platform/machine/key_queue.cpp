// SPDX-License-Identifier: GPL-3.0-or-later
// The key queue: the bytes not yet taken, from head on. The storage is
// reused once the queue runs empty, so a long session does not grow it.
#include "platform/machine/key_queue.h"

#include "platform/machine/screen.h"

void key_queue_push(const uint8_t *bytes, size_t n) {
    if (bytes && n) pc98.keys.append(reinterpret_cast<const char *>(bytes), n);
}

int key_queue_take(void) {
    if (pc98.key_head >= pc98.keys.size()) return -1;
    int k = static_cast<uint8_t>(pc98.keys[pc98.key_head++]);
    if (pc98.key_head == pc98.keys.size()) key_queue_clear();
    return k;
}

bool key_queue_empty(void) { return pc98.key_head >= pc98.keys.size(); }

void key_queue_clear(void) {
    pc98.keys.clear();
    pc98.key_head = 0;
}
