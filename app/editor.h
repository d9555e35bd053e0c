// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's key loop and the help screen.
#pragma once

void run_editor(void);
void show_help(void);
