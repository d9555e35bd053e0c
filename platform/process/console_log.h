// SPDX-License-Identifier: GPL-3.0-or-later
// The console log: every console byte as written (after the LF to CR LF
// translation), held in memory and written when the buffer fills and at the
// process's end (MORVENTA_CONSOLE_LOG).
#pragma once
#include <cstddef>

void console_log_open(const char *path);  // starts logging; null or "" stops it
void console_log_append(const char *bytes, size_t n);
void console_log_flush(void);  // writes what is held; async-signal-safe

// Writes all n bytes to fd, again after an interrupted write; false on an
// error. write(2) alone, so async-signal-safe: the log's writes and the dumps'.
bool fd_write_all(int fd, const char *p, size_t n);

// "morventa: cannot write PATH" on standard error by write(2) alone, so
// that a signal handler may tell it.
void warn_cannot_write(const char *path);
