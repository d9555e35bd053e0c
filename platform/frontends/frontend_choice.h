// SPDX-License-Identifier: GPL-3.0-or-later
// The frontend seam, the programs' side: the frontend chosen by
// MORVENTA_VIDEO, the headless one, the window module, and the pointer's
// view of the editor's key loop that the DOS console sets. The window never
// includes this.
#pragma once
#include "platform/frontends/frontend.h"

extern const frontend headless_frontend;
// The window frontend is the module morventa-window.so, loaded from the
// programs' own folder (or the library folder beside it) when a window is
// first chosen: a program that never opens one never maps SDL.
void frontend_use_window_module(void);
// A frontend that stands in for the window (tests); it wins over the module.
void frontend_register_window(const frontend *fe);
const frontend *active_frontend(void);  // chosen by MORVENTA_VIDEO; never null
// Re-reads MORVENTA_VIDEO; the next active_frontend() chooses anew.
void frontend_choose(void);
// The calls handed to the window module when it loads (dos_start gives
// them; without them the module is not loaded).
void frontend_set_host(const frontend_host *host);
// The window frontend's table from the module given host, null (said on
// standard error) when it cannot be loaded (window_load.cpp), called once.
const frontend *window_module_load(const frontend_host *host);

// The pointer's view (frontend_pointer): the editor's key loop waits for a
// command key with the menu bar from text row bar_row (1-based) and slot
// selected_slot selected; leave: any key has been handed out.
void frontend_pointer_key_loop(int bar_row, int selected_slot);
void frontend_pointer_leave(void);
