// SPDX-License-Identifier: GPL-3.0-or-later
// The stdio calls of console_streams.h: standard output or standard error
// on a console takes each call's text whole, as UTF-16 through
// WriteConsoleW; every other stream, and these when redirected, get the
// runtime's own call. The calls below name the runtime's functions in
// parentheses, past the macros.
#include "console_streams.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What is known of standard output (0) or standard error (1).
struct console_stream {
    intptr_t handle = -1;  // the handle its descriptor had when last looked at
    bool console = false;  // that handle is a console's
    std::string held;      // the first bytes of a UTF-8 character still to come
};
console_stream streams[2];
SRWLOCK lock = SRWLOCK_INIT;
bool held_at_exit;  // the exit hook that writes what is held is registered

constexpr int WRITE_CHUNK = 8192;  // UTF-16 units per WriteConsoleW

// Bytes of p[0..n) that end on a whole UTF-8 character: a lead byte near the
// end whose character is not complete yet stays out.
size_t whole_prefix(const char *p, size_t n) {
    size_t i = n, follow = 0;
    while (i > 0 && follow < 3 && (static_cast<unsigned char>(p[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++follow;
    }
    if (i == 0) return n;
    unsigned char lead = static_cast<unsigned char>(p[i - 1]);
    size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    return need > follow + 1 ? i - 1 : n;
}

// UTF-8 as UTF-16 to the console (a byte that is no UTF-8 shows as U+FFFD);
// false when the console takes none of it.
bool write_utf16(HANDLE h, const char *p, size_t n) {
    if (n == 0) return true;
    int len = MultiByteToWideChar(CP_UTF8, 0, p, static_cast<int>(n), nullptr, 0);
    if (len <= 0) return false;
    std::wstring w(static_cast<size_t>(len), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, p, static_cast<int>(n), w.data(), len);
    size_t at = 0;
    while (at < w.size()) {
        size_t k = w.size() - at < WRITE_CHUNK ? w.size() - at : WRITE_CHUNK;
        // A surrogate pair stays in one call.
        if (at + k < w.size() && w[at + k - 1] >= 0xD800 && w[at + k - 1] < 0xDC00) --k;
        DWORD done = 0;
        if (!WriteConsoleW(h, w.data() + at, static_cast<DWORD>(k), &done, nullptr) || done == 0) return at > 0;
        at += done;
    }
    return true;
}

void write_held_at_exit(void) {
    AcquireSRWLockExclusive(&lock);
    for (console_stream &c : streams)
        if (c.console && !c.held.empty()) {
            write_utf16(reinterpret_cast<HANDLE>(c.handle), c.held.data(), c.held.size());
            c.held.clear();
        }
    ReleaseSRWLockExclusive(&lock);
}

// Standard output's or error's state, with the lock held, when f is one on
// a console; null (and no lock) otherwise.
console_stream *lock_console(FILE *f) {
    int k = f == stdout ? 0 : f == stderr ? 1 : -1;
    if (k < 0) return nullptr;
    AcquireSRWLockExclusive(&lock);
    console_stream &c = streams[k];
    intptr_t h = _get_osfhandle(_fileno(f));
    if (h != c.handle) {
        DWORD mode;
        c.handle = h;
        c.console = h != -1 && h != -2 && GetConsoleMode(reinterpret_cast<HANDLE>(h), &mode);
        c.held.clear();
    }
    if (c.console) return &c;
    ReleaseSRWLockExclusive(&lock);
    return nullptr;
}

// Writes n bytes to the console c stands for, after whatever the runtime
// still holds for f; releases the lock. False when nothing took them.
bool write_console(console_stream *c, FILE *f, const char *p, size_t n) {
    (fflush)(f);
    std::string text = c->held;
    text.append(p, n);
    size_t whole = whole_prefix(text.data(), text.size());
    c->held.assign(text, whole, std::string::npos);
    if (!c->held.empty() && !held_at_exit) {
        held_at_exit = true;
        atexit(write_held_at_exit);
    }
    bool ok = write_utf16(reinterpret_cast<HANDLE>(c->handle), text.data(), whole) ||
              (fwrite)(text.data(), 1, whole, f) == whole;
    ReleaseSRWLockExclusive(&lock);
    return ok;
}

int format_to_console(console_stream *c, FILE *f, const char *fmt, va_list ap) {
    char small[1024];
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    if (n < 0) {
        va_end(again);
        ReleaseSRWLockExclusive(&lock);
        return n;
    }
    std::string big;
    const char *text = small;
    if (static_cast<size_t>(n) >= sizeof small) {
        big.resize(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), fmt, again);
        text = big.data();
    }
    va_end(again);
    return write_console(c, f, text, static_cast<size_t>(n)) ? n : -1;
}

}  // namespace

size_t mv_fwrite(const void *p, size_t size, size_t count, FILE *f) {
    console_stream *c = size && count ? lock_console(f) : nullptr;
    if (!c) return (fwrite)(p, size, count, f);
    return write_console(c, f, static_cast<const char *>(p), size * count) ? count : 0;
}

int mv_fputs(const char *s, FILE *f) {
    console_stream *c = lock_console(f);
    if (!c) return (fputs)(s, f);
    return write_console(c, f, s, strlen(s)) ? 0 : EOF;
}

int mv_fputc(int ch, FILE *f) {
    console_stream *c = lock_console(f);
    if (!c) return (fputc)(ch, f);
    const char b = static_cast<char>(ch);
    return write_console(c, f, &b, 1) ? static_cast<unsigned char>(b) : EOF;
}

int mv_putchar(int ch) { return mv_fputc(ch, stdout); }

int mv_puts(const char *s) {
    console_stream *c = lock_console(stdout);
    if (!c) return (puts)(s);
    std::string line = s;
    line += '\n';
    return write_console(c, stdout, line.data(), line.size()) ? 0 : EOF;
}

int mv_vfprintf(FILE *f, const char *fmt, va_list ap) {
    console_stream *c = lock_console(f);
    if (!c) return (vfprintf)(f, fmt, ap);
    return format_to_console(c, f, fmt, ap);
}

int mv_vprintf(const char *fmt, va_list ap) { return mv_vfprintf(stdout, fmt, ap); }

int mv_fprintf(FILE *f, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = mv_vfprintf(f, fmt, ap);
    va_end(ap);
    return n;
}

int mv_printf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = mv_vfprintf(stdout, fmt, ap);
    va_end(ap);
    return n;
}

void mv_perror(const char *s) {
    const char *why = strerror(errno);
    if (s && *s)
        mv_fprintf(stderr, "%s: %s\n", s, why);
    else
        mv_fprintf(stderr, "%s\n", why);
}
