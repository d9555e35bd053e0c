// SPDX-License-Identifier: GPL-3.0-or-later
// The frontend seam, the programs' side: the frontend chosen by
// MORVENTA_VIDEO, the headless one, and the modules loaded from the
// programs' own folder. A frontend never includes this.
#pragma once
#include <string>

#include "platform/frontends/frontend.h"

extern const frontend headless_frontend;
// The window frontend is the module morventa-window.so, loaded from the
// programs' own folder (or the library folder beside it) when a window is
// first chosen: a program that never opens one never maps SDL.
void frontend_use_window_module(void);
// The function entry of a module of the programs' own, file (such as
// morventa-window.so), found and loaded as the window module is: from the
// programs' own folder or the library folder beside it, never another.
// Null after one line on standard error, or with why given, null and the
// reason in *why (for a caller that tells it in a line of its own).
void *frontend_module_entry(const char *file, const char *entry, std::string *why = nullptr);
// A frontend that stands in for the window (tests); it wins over the module.
void frontend_register_window(const frontend *fe);
const frontend *active_frontend(void);  // chosen by MORVENTA_VIDEO; never null
