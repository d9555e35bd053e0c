// SPDX-License-Identifier: GPL-3.0-or-later
// The run's settings, read by every layer: the two file names, the channel
// count and the form of transitions, with their start values, the name size
// and the version text. Set by the command-line options (app/morventa.cpp).
#pragma once
#include <cstdint>

constexpr int NAME_SIZE = 80;  // name buffers: at most 79 bytes and a NUL
constexpr char VERSION_TEXT[] = "Ver2.03";
constexpr char DEFAULT_ZQ_NAME[] = "test.zq";
constexpr char DEFAULT_OUT_NAME[] = "test.mml";
constexpr int16_t DEFAULT_CHANNEL_COUNT = 6;
constexpr int16_t DEFAULT_SYNC_MODE = 0;  // the plain form

extern char zq_name[NAME_SIZE];   // picture file
extern char out_name[NAME_SIZE];  // script file
extern int16_t channel_count;     // channels: rests per frame, or the sync channel
extern int16_t sync_mode;         // 0 plain form, 1 synchronised form

// Every setting at its start value (the names are empty until then).
void settings_reset(void);
