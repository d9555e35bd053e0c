// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of the windows linked into a Windows program, in place of the
// modules' exported names (win32/module.cpp looks them up).
#pragma once

struct linked_entries {
    void *window_frontend;  // morventa_window_frontend_v2, in morventa and zq.exe
    void *fadeview_player;  // fadeview_play_window_v2, in fadeview
};
extern linked_entries win32_linked;
