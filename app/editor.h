// SPDX-License-Identifier: GPL-3.0-or-later
// The editor: the table of its commands, the key loop that runs them, and
// the help screen. A command is one row: its keys, its handler, whether its
// letter stands on the bar's header, its lines on the help screen.
#pragma once

constexpr int HELP_LINES_MAX = 3;  // help lines of one command

struct editor_command {
    const char *keys;     // its keys; a command of several (4 6, 1 2 3) gets the key's place among them
    const char *aliases;  // more keys that run it as its first key does (lower case, 5, Escape)
    void (*run)(int which);
    bool on_bar;          // its first key is one of the letters on the bar's header
    const char *help[HELP_LINES_MAX];  // its lines on the help screen, the program's own text
};
extern const editor_command EDITOR_COMMANDS[];
extern const int EDITOR_COMMAND_COUNT;

// The key loop: from slot 0, one command a key, each key followed by the
// refresh (the palette sent, the readout printed), until Q or Escape.
void run_editor(void);
// The help lines of the commands in the table's order, until a key; then
// the bar and the colours again.
void show_help(void);
// Tells the frontends what a click or the wheel does in the key loop: the
// bar's layout from console/, the selection and level keys from the table.
// run_editor does it first.
void app_set_pointer_map(void);
