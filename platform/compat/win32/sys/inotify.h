// SPDX-License-Identifier: GPL-3.0-or-later
// No inotify on Windows: inotify_init1 fails, and a watcher falls back to
// looking at the file's size and time.
#pragma once
#include <errno.h>
#include <stdint.h>
#define IN_NONBLOCK 1
#define IN_CLOEXEC 2
#define IN_MODIFY 0x2
#define IN_CLOSE_WRITE 0x8
#define IN_MOVED_FROM 0x40
#define IN_MOVED_TO 0x80
#define IN_CREATE 0x100
#define IN_DELETE 0x200
#define IN_DELETE_SELF 0x400
#define IN_MOVE_SELF 0x800
#define IN_ATTRIB 0x4
#define IN_Q_OVERFLOW 0x4000
#define IN_IGNORED 0x8000
#define IN_ONLYDIR 0x1000000
struct inotify_event {
    int wd;
    uint32_t mask, cookie, len;
    char name[];
};
static inline int inotify_init1(int) {
    errno = ENOSYS;
    return -1;
}
static inline int inotify_add_watch(int, const char *, uint32_t) {
    errno = ENOSYS;
    return -1;
}
