// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 window frontend (MORVENTA_VIDEO unset or "window").
//
// MORVENTA_SCALE: the window's largest whole scale factor, 1 to 16 (default
// 2); the window opens at the largest factor up to it that fits the
// display's usable area. F11 and Alt+Enter toggle fullscreen, also where no
// window manager runs. MORVENTA_LATENCY_LOG: a file that receives, at the
// end, the key-to-present latency (p50, p95, max in milliseconds).
#pragma once
#include "platform/frontends/frontend.h"

extern const frontend window_frontend;
// In the module: the program's calls, from the entry (window_host_calls.cpp).
extern const frontend_host *window_host;
