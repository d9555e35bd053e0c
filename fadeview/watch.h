// SPDX-License-Identifier: GPL-3.0-or-later
// --watch's notice from the host that a file named in a watched folder
// changed (posix/watch.cpp: inotify; win32/watch.cpp: none, and the player
// looks at the file's size and time instead).
#pragma once
#include <string>
#include <vector>

struct fv_folder_watch {
    int fd = -1;               // the host's handle, -1 when nothing is watched
    int wd[2] = {-1, -1};      // the folders watched
    std::string name[2];       // the name looked for in each
    int count = 0;
};

// Watches dir for changes of the file name in it; up to two folders. False
// when the host gives no watch for it (after a first that failed, none is
// kept).
bool fv_watch_add(fv_folder_watch *w, const std::string &dir, const std::string &name);
// The changes of the watched names since the last call, in order: true for
// a write closed or a rename onto the name (the file is whole now), false
// for one still under way.
std::vector<bool> fv_watch_changes(fv_folder_watch *w);
void fv_watch_close(fv_folder_watch *w);
