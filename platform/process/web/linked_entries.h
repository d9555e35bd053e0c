// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the canvas frontend linked into the page's module, in place
// of the window module's exported name (web/module.cpp looks it up); null
// in the page's programs without a window (the tools, the build's helpers).
#pragma once

extern void *web_window_entry;  // morventa_window_frontend_v2
