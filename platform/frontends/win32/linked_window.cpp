// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into morventa and zq.exe on Windows: the window frontend's entry.
#include "platform/process/win32/linked_entries.h"

struct frontend;
struct frontend_host;
extern "C" const frontend *morventa_window_frontend_v2(const frontend_host *host);

static const bool given = (win32_linked.window_frontend = reinterpret_cast<void *>(morventa_window_frontend_v2), true);
