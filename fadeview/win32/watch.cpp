// SPDX-License-Identifier: GPL-3.0-or-later
// --watch on Windows: no folder watch; the player looks at the file's size
// and time.
#include "fadeview/watch.h"

bool fv_watch_add(fv_folder_watch *, const std::string &, const std::string &) { return false; }
std::vector<bool> fv_watch_changes(fv_folder_watch *) { return {}; }
void fv_watch_close(fv_folder_watch *) {}
