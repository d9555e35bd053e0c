// SPDX-License-Identifier: GPL-3.0-or-later
// Console output and the keyboard of the emulated machine.
#pragma once
#include <cstddef>

// Writes console bytes in DOS text mode (each LF goes out as CR LF): they are
// logged, interpreted onto the text plane, and shown.
void conio_write(const char *bytes, size_t n);
int conio_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// One key byte from the key queue (platform/machine/key_queue.h), without
// echo; blocks in the frontend until a key exists. Ctrl-C arrives as 3.
// At the end of the key input the program ends (headless: status 3).
int getch(void);

// A line field starts (true) or stops (false) reading: while it reads, the
// window frontend takes text input through the input method.
void conio_text_input(bool on);

// The editor's key loop is about to read a command key, with the menu bar
// from text row bar_row (1-based) and display slot selected_slot selected:
// a frontend with a pointer may turn clicks and the wheel into the loop's
// own keys. getch forgets it when it hands out the next key.
void conio_key_loop(int bar_row, int selected_slot);
