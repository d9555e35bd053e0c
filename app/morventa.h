// SPDX-License-Identifier: GPL-3.0-or-later
// The program frame: options, graphics start, usage and the run. The
// settings the options set are in settings/settings.h.
#pragma once
#include "settings/settings.h"

constexpr int ARG_BUF_SIZE = 151;      // "%1.150s" of an argument
constexpr int NORMAL_END_STATUS = 0;  // exit status after the teardown

void init_graphics(void);
void show_usage(void);
void read_options(int argc, char **argv);  // may end the program
int morventa_main(int argc, char **argv);  // argv already in Shift-JIS
