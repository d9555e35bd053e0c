// SPDX-License-Identifier: GPL-3.0-or-later
// The console log: held in memory, written when the buffer fills and at the end.
#include "platform/process/console_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// Console bytes collect in a fixed buffer and reach the file when an append would overflow it or a
// flush is called. Opening only records the path; the first flush creates the file. A failed open
// or write turns logging off until the next console_log_open.
constexpr size_t LOG_CAP = 4u << 20;
char log_buf[LOG_CAP];
size_t log_len;
std::string log_path;
volatile sig_atomic_t log_on;
int log_fd = -1;

}  // namespace

bool fd_write_all(int fd, const char *p, size_t n) {
    while (n) {
        ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write is normal: if 4 of 10 bytes went, the next turn offers the other 6.
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

void warn_cannot_write(const char *path) {
    // write(2) only: this may run inside a signal handler.
    const char head[] = "morventa: cannot write ";
    ssize_t ignored = write(2, head, sizeof head - 1);
    ignored = write(2, path, strlen(path));
    ignored = write(2, "\n", 1);
    (void)ignored;
}

void console_log_open(const char *path) {
    // Off first, so that a signal handler's flush during the change returns at once.
    log_on = 0;
    if (log_fd >= 0) close(log_fd);
    log_fd = -1;
    log_len = 0;
    log_path = path ? path : "";
    log_on = !log_path.empty();
}

void console_log_append(const char *bytes, size_t n) {
    if (!log_on) return;
    // With 4194300 bytes held, 4 more still fit; 5 force a flush first.
    if (log_len + n > LOG_CAP) {
        console_log_flush();
        if (!log_on) return;
        // Too big to hold: written directly, after the flush has opened log_fd and put out the
        // earlier bytes.
        if (n > LOG_CAP) {
            if (!fd_write_all(log_fd, bytes, n)) log_on = 0;
            return;
        }
    }
    memcpy(log_buf + log_len, bytes, n);
    log_len += n;
}

void console_log_flush(void) {
    if (!log_on) return;
    if (log_fd < 0) {
        // Truncates once per console_log_open; later flushes continue on the same descriptor.
        log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (log_fd < 0) {
            log_on = 0;
            warn_cannot_write(log_path.c_str());
            return;
        }
    }
    if (!fd_write_all(log_fd, log_buf, log_len)) {
        log_on = 0;
        warn_cannot_write(log_path.c_str());
    }
    log_len = 0;
}
