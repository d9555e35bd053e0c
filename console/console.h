// SPDX-License-Identifier: GPL-3.0-or-later
// Console operations and the two keyboard fields.
#pragma once

constexpr int KEY_CTRL_C = 3;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

constexpr int INPUT_EMPTY_BACKSPACE = -999;  // Backspace on an empty field
constexpr int INPUT_ESCAPE = -9999;          // Escape in a number field
constexpr int NUMBER_MAX = 10;               // characters a number field holds
constexpr int LINE_FIELD_MAX = 255;  // bytes a line field holds (LINE_MAX is a POSIX macro)

void con_clear(void);                 // ESC *
void con_goto(int row, int col);      // ESC [ row ; col H
void con_set_attr(int attr);          // ESC [ n m
void con_erase_eol(void);             // ESC [ 0 K
void con_left(int n);                 // ESC [ n D

int input_number(int maxlen);
int input_line(char *dest, int maxlen);
