// SPDX-License-Identifier: GPL-3.0-or-later
// The program frame: options, graphics start, usage and the run. The
// settings the options set are fields of the editor's state
// (palette/editor_state.h).
#pragma once
#include "settings/settings.h"

constexpr int ARG_BUF_SIZE = 151;      // "%1.150s" of an argument
constexpr int NORMAL_END_STATUS = 0;  // exit status after the teardown
constexpr int USAGE_STATUS = 2;       // exit status of a name too long to hold

void init_graphics(void);
void show_usage(void);
void app_read_options(int argc, char **argv);  // may end the program
// The first -m or -o argument whose name is longer than a name buffer holds
// (79 bytes), 0 when there is none.
int app_overlong_name_option(int argc, char **argv);
// Ends the program with USAGE_STATUS and one line naming the limit when an
// argument holds such a name: cut, it would name another file.
void app_refuse_overlong_names(int argc, char **argv);
int app_main(int argc, char **argv);  // argv already in Shift-JIS
