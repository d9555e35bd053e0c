// SPDX-License-Identifier: GPL-3.0-or-later
// The program's state put back for in-process tests: the editor's by
// assignment of its start values, then the machine's.
#include "support/core_test.h"

#include "palette/editor_state.h"
#include "platform/machine/key_queue.h"
#include "platform/machine/screen.h"

void reset_core_state(void) {
    editor = editor_state{};
    pc98 = machine_start(pc98);  // the key queue, the text plane, the pointer, the drawing state, the phase
}

void push_keys(const std::string &keys) {
    // The length goes along with the bytes, so a zero byte counts too.
    key_queue_push(reinterpret_cast<const uint8_t *>(keys.data()), keys.size());
}
