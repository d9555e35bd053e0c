// SPDX-License-Identifier: GPL-3.0-or-later
// The run's settings, at their start values.
#include "app/settings.h"

char zq_name[NAME_SIZE] = "test.zq";
char out_name[NAME_SIZE] = "test.mml";
int16_t channel_count = DEFAULT_CHANNEL_COUNT;
int16_t sync_mode = 0;
