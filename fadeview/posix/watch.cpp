// SPDX-License-Identifier: GPL-3.0-or-later
// --watch on Linux: inotify on the script's folder (and its real file's).
#include "fadeview/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace {
// Watches up to two folders through one non-blocking inotify descriptor and turns the queued
// events that name a watched file into bools, in order.
constexpr uint32_t EVENTS = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_DELETE;
}

bool fv_watch_add(fv_folder_watch *w, const std::string &dir, const std::string &name) {
    if (w->count >= 2) return false;
    if (w->fd < 0) {
        // A close leaves the count standing, so a closed watch is not reopened here.
        if (w->count > 0) return false;
        w->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (w->fd < 0) return false;
    }
    int wd = inotify_add_watch(w->fd, dir.c_str(), EVENTS);
    if (wd < 0) {
        // Only a failed first folder closes the descriptor; a failed second leaves the first
        // watched.
        if (w->count == 0) fv_watch_close(w);
        return false;
    }
    w->wd[w->count] = wd;
    w->name[w->count] = name;
    w->count++;
    return true;
}

std::vector<bool> fv_watch_changes(fv_folder_watch *w) {
    std::vector<bool> out;
    if (w->fd < 0) return out;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(w->fd, buf, sizeof buf);
        // An empty queue gives -1 here instead of blocking.
        if (n <= 0) break;
        for (char *q = buf; q < buf + n;) {
            auto *e = reinterpret_cast<inotify_event *>(q);
            q += sizeof(inotify_event) + e->len;
            bool ours = false;
            // Two names in one folder share a wd, so the name decides too.
            for (int k = 0; k < w->count; k++) ours = ours || (e->len > 0 && e->wd == w->wd[k] && w->name[k] == e->name);
            // True once written and closed or moved in; a write then close gives false, true.
            if (ours) out.push_back(e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO));
        }
    }
    return out;
}

void fv_watch_close(fv_folder_watch *w) {
    if (w->fd >= 0) close(w->fd);
    w->fd = -1;
}
