// SPDX-License-Identifier: GPL-3.0-or-later
// The run's settings and their start values.
#include "settings/settings.h"

#include <cstring>

// Defines the settings as globals shared by the program, plus one reset that can be called again
// to undo earlier changes.
char zq_name[NAME_SIZE];
char out_name[NAME_SIZE];
int16_t channel_count = DEFAULT_CHANNEL_COUNT;
int16_t sync_mode = DEFAULT_SYNC_MODE;

void settings_reset(void) {
    // Each memcpy takes the literal's closing NUL too.
    static_assert(sizeof DEFAULT_ZQ_NAME <= NAME_SIZE && sizeof DEFAULT_OUT_NAME <= NAME_SIZE);
    std::memcpy(zq_name, DEFAULT_ZQ_NAME, sizeof DEFAULT_ZQ_NAME);
    std::memcpy(out_name, DEFAULT_OUT_NAME, sizeof DEFAULT_OUT_NAME);
    channel_count = DEFAULT_CHANNEL_COUNT;
    sync_mode = DEFAULT_SYNC_MODE;
}
