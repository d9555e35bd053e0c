// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard of the emulated machine: one queue of key bytes. The
// frontends push what the user typed (through frontend_push_keys), getch
// takes one byte at a time; nothing else holds keys.
#pragma once
#include <cstddef>
#include <cstdint>

void key_queue_push(const uint8_t *bytes, size_t n);
int key_queue_take(void);    // the next byte 0..255; -1 when the queue is empty
bool key_queue_empty(void);
void key_queue_clear(void);  // every queued byte dropped
