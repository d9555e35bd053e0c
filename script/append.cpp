// SPDX-License-Identifier: GPL-3.0-or-later
// Appending to the script (see append.h): the file the name holds once the
// text is ready, opened anew and placed at its end under its lock, with the
// Ctrl-Z rule and the cut-back after a failed append. The whole append's
// state is its script_append.
#include "script/append.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/process/platform.h"

namespace {

constexpr int CTRL_Z = 0x1A;
constexpr long LOCK_WAIT_MS = 30000;  // another copy holds the lock only while it writes
constexpr long LOCK_WAIT_TEST_MAX_MS = 600000;

// The script opened for reading and writing, a missing one created empty;
// null for a file that exists but cannot be opened (no read permission,
// say: it keeps its contents), or whose length or last byte cannot be read
// (it has no place to append at).
dos_file *open_script(const char *name) {
    dos_file *f = dos_fopen(name, "rt+");
    if (!f) {
        if (dos_exists(name)) return nullptr;
        return dos_fopen(name, "w+xt");
    }
    long len = filelength(dos_fileno(f));
    char last;
    if (len < 0 || (len > 0 && pread(dos_fileno(f), &last, 1, len - 1) < 0)) {
        dos_fclose(f);
        return nullptr;
    }
    return f;
}

long now_ms(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// How long the lock is waited for: 30 s, or MORVENTA_TEST_LOCK_WAIT_MS
// (for the tests only: 0 to 600000 ms).
long lock_wait_ms(void) {
    if (const char *v = getenv("MORVENTA_TEST_LOCK_WAIT_MS")) {
        char *end = nullptr;
        errno = 0;
        long n = strtol(v, &end, 10);
        if (errno == 0 && end != v && *end == 0 && n >= 0 && n <= LOCK_WAIT_TEST_MAX_MS) return n;
    }
    return LOCK_WAIT_MS;
}

// The lock, waited for until deadline (a monotonic time in ms): false when
// it passed first. A file system without locks (ENOLCK, EINVAL) still takes
// the text, unlocked.
bool take_lock(script_append *a, long deadline) {
    long pause_us = 1000;
    for (;;) {
        if (flock(a->fd, LOCK_EX | LOCK_NB) == 0) {
            a->locked = true;
            return true;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        long left = deadline - now_ms();
        if (left <= 0) return false;
        // Short pauses at first (another copy's append takes milliseconds),
        // never past the deadline.
        long us = pause_us < left * 1000 ? pause_us : left * 1000;
        timespec ts{us / 1000000, (us % 1000000) * 1000};
        nanosleep(&ts, nullptr);
        if (pause_us < 20000) pause_us *= 2;
    }
}

void drop_file(script_append *a) {
    if (a->locked) flock(a->fd, LOCK_UN);
    a->locked = false;
    dos_fclose(a->file);
    a->file = nullptr;
    a->fd = -1;
}

// The file the name holds, locked: kept only when the name still leads to
// it once the lock is held (else the file now at the name is tried).
bool open_locked_at_name(script_append *a, const char *name) {
    const long deadline = now_ms() + lock_wait_ms();
    for (;;) {
        a->file = open_script(name);
        if (!a->file) return false;
        a->fd = dos_fileno(a->file);
        if (!take_lock(a, deadline)) {
            drop_file(a);
            return false;
        }
        if (dos_names_file(name, a->file)) return true;
        drop_file(a);
        if (now_ms() >= deadline) return false;
    }
}

// After the last byte, or on the last byte when it is Ctrl-Z (the byte a
// text-mode read stops at).
bool place_text(script_append *a) {
    struct stat st;
    if (fstat(a->fd, &st) != 0) return false;
    a->start = st.st_size;  // dos_fopen opens regular files only
    if (a->start > 0) {
        char last;
        if (pread(a->fd, &last, 1, a->start - 1) != 1) return false;
        a->on_ctrl_z = last == CTRL_Z;
    }
    a->pos = a->on_ctrl_z ? a->start - 1 : a->start;
    return true;
}

void flush_text(script_append *a) {
    size_t done = 0;
    if (a->len && !a->failed) a->wrote = true;
    while (done < a->len && !a->failed) {
        ssize_t k = pwrite(a->fd, a->buf + done, a->len - done, a->pos);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            a->failed = true;
            break;
        }
        done += static_cast<size_t>(k);
        a->pos += k;
    }
    a->len = 0;
}

// Back to the length before the text, the Ctrl-Z it started on put back.
// Under the lock nobody else has written after that length.
void cut_back(script_append *a) {
    if (!a->placed || !a->wrote) return;
    if (ftruncate(a->fd, a->start) == 0 && a->on_ctrl_z) {
        const char ctrl_z = CTRL_Z;
        ssize_t ignored = pwrite(a->fd, &ctrl_z, 1, a->start - 1);
        (void)ignored;
    }
}

}  // namespace

bool open_script_for_append(const char *name) {
    dos_file *f = open_script(name);
    if (!f) return false;
    dos_fclose(f);  // nothing was written through it
    return true;
}

void script_begin(script_append *a, const char *name) {
    a->file = nullptr;
    a->fd = -1;
    a->locked = a->held = a->placed = a->wrote = a->failed = a->on_ctrl_z = false;
    a->start = a->pos = 0;
    a->len = 0;
    if (!open_locked_at_name(a, name)) {
        a->failed = true;
        return;
    }
    platform_hold_signals();
    a->held = true;
    a->placed = place_text(a);
    a->failed = !a->placed;
}

void script_put(script_append *a, const char *bytes, size_t n) {
    while (n && !a->failed) {
        if (a->len == APPEND_BUF_SIZE) flush_text(a);
        size_t k = n < APPEND_BUF_SIZE - a->len ? n : APPEND_BUF_SIZE - a->len;
        std::memcpy(a->buf + a->len, bytes, k);
        a->len += k;
        bytes += k;
        n -= k;
    }
}

bool script_close(script_append *a) {
    if (a->file) {
        flush_text(a);
        if (a->failed) cut_back(a);
        if (a->locked) flock(a->fd, LOCK_UN);
    }
    if (a->held) platform_release_signals();
    if (a->file && dos_fclose(a->file) != 0) a->failed = true;
    a->file = nullptr;
    a->fd = -1;
    a->locked = a->held = false;
    return !a->failed;
}
