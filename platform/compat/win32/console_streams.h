// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and standard error on a Windows console: the C runtime
// writes an unbuffered console stream one byte per WriteFile, and the
// console shows each byte of a multi-byte character alone as a box. The
// stdio calls the sources use are routed here (included from
// posix_compat.h, before every source): text for a console goes out as
// UTF-16 through WriteConsoleW, the whole of each call at once (a character
// cut at a call's end waits for its other bytes); a file, a pipe or NUL
// gets the bytes through the runtime as before.
#pragma once
#include <stdarg.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t mv_fwrite(const void *p, size_t size, size_t count, FILE *f);
int mv_fputs(const char *s, FILE *f);
int mv_fputc(int c, FILE *f);
int mv_putchar(int c);
int mv_puts(const char *s);
int mv_vfprintf(FILE *f, const char *fmt, va_list ap) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 0)));
int mv_vprintf(const char *fmt, va_list ap) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 0)));
int mv_fprintf(FILE *f, const char *fmt, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
int mv_printf(const char *fmt, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
void mv_perror(const char *s);

#ifdef __cplusplus
}
namespace std {
using ::mv_fprintf;
using ::mv_fputc;
using ::mv_fputs;
using ::mv_fwrite;
using ::mv_perror;
using ::mv_printf;
using ::mv_putchar;
using ::mv_puts;
using ::mv_vfprintf;
using ::mv_vprintf;
}  // namespace std
#endif

// Function-like, so that a format attribute's "printf" and the runtime's
// own declarations stay as they are; "(fwrite)(...)" still calls the runtime.
#define fwrite(p, size, count, f) mv_fwrite(p, size, count, f)
#define fputs(s, f) mv_fputs(s, f)
#define fputc(c, f) mv_fputc(c, f)
#define putc(c, f) mv_fputc(c, f)
#define putchar(c) mv_putchar(c)
#define puts(s) mv_puts(s)
#define vfprintf(f, fmt, ap) mv_vfprintf(f, fmt, ap)
#define vprintf(fmt, ap) mv_vprintf(fmt, ap)
#define fprintf(...) mv_fprintf(__VA_ARGS__)
#define printf(...) mv_printf(__VA_ARGS__)
#define perror(s) mv_perror(s)
