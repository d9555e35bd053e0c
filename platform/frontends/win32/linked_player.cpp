// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into fadeview on Windows: the window player's entry.
#include "platform/process/win32/linked_entries.h"

struct fv_player_options;
struct fv_script;
struct fv_pictures;
struct fv_player_host;
extern "C" int fadeview_play_window_v2(const fv_player_host *host, const fv_player_options *o, fv_script *s,
                                       fv_pictures *p);

static const bool given = (win32_linked.fadeview_player = reinterpret_cast<void *>(fadeview_play_window_v2), true);
