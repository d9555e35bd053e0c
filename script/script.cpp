// SPDX-License-Identifier: GPL-3.0-or-later
// The palette script: the palette field, appending (the file the name holds
// once the prompts are answered, opened anew and placed at its end under its
// lock, with the Ctrl-Z rule and the cut-back after a failed append), and
// the snapshot.
#include "script/script.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/console.h"
#include "console/menu_bar.h"
#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "platform/dos/messages.h"
#include "platform/process/platform.h"

constexpr int CTRL_Z = 0x1A;

// 出力ファイルがopenできません(;_;)
static const char MSG_OPEN_FAILED[] =
    "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xAAopen\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1(;_;)";
// 出力ファイルに書き込めません(;_;)
static const char MSG_WRITE_FAILED[] =
    "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1(;_;)";
// コメントを入力してください。 
static const char PROMPT_COMMENT[] =
    "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B ";

// The command's text on its way into the file: written through a buffer at
// the end of the file as it was when script_begin took the lock.
constexpr size_t OUT_BUF_SIZE = 64 * 1024;
constexpr long LOCK_WAIT_MS = 30000;  // another copy holds the lock only while it writes
constexpr long LOCK_WAIT_TEST_MAX_MS = 600000;
static char out_buf[OUT_BUF_SIZE];
static size_t out_len;
static dos_file *out_file;      // the file at the name when the text is placed
static int out_fd = -1;         // its descriptor between begin and close
static bool out_begun;          // script_begin ran for this command
static bool out_locked;
static bool out_held;           // the terminating signals are held
static bool out_failed;         // the text cannot go in whole
static bool out_placed;         // the start below is known
static bool out_wrote;          // a write was tried: the file may hold part of the text
static off_t out_start;         // file length before the text
static off_t out_pos;           // where the next byte goes
static bool out_on_ctrl_z;      // the text starts on a final Ctrl-Z (at out_start - 1)

static_assert(PALETTE_SIZE == FIELD_ENTRIES && LEVEL_MAX == FIELD_LEVEL_MAX);

void palette_field(const Palette &p, char out[PALETTE_FIELD_LEN + 1]) {
    for (int k = 0; k < PALETTE_SIZE; k++) field_put_entry(out + 3 * k, p[k].red, p[k].green, p[k].blue);
    out[PALETTE_FIELD_LEN] = 0;
}

static void readout_message(const char *msg) {
    clear_readout_row();
    con_printf("%s", tr(msg));
    input_number(1);
    show_readout();
}

void script_open_failed(void) { readout_message(MSG_OPEN_FAILED); }

dos_file *open_script_for_append(const char *name) {
    dos_file *f = dos_fopen(name, "rt+");
    if (!f) {
        // Create only a file that is not there: one that exists but could not
        // be opened (no read permission, say) must keep its contents.
        if (dos_exists(name)) return nullptr;
        return dos_fopen(name, "w+xt");
    }
    // The place to append is taken when the text is written, but a file
    // whose length or last byte cannot be read has none: say so now.
    long len = filelength(dos_fileno(f));
    char last;
    if (len < 0 || (len > 0 && pread(dos_fileno(f), &last, 1, len - 1) < 0)) {
        dos_fclose(f);
        return nullptr;
    }
    return f;
}

static long now_ms(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// How long the lock is waited for: 30 s, or MORVENTA_TEST_LOCK_WAIT_MS
// (for the tests only: 0 to 600000 ms).
static long lock_wait_ms(void) {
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
static bool take_lock(int fd, long deadline) {
    long pause_us = 1000;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            out_locked = true;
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

// After the last byte, or on the last byte when it is Ctrl-Z (the byte a
// text-mode read stops at).
static bool place_text(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    out_start = st.st_size;  // dos_fopen opens regular files only
    out_on_ctrl_z = false;
    if (out_start > 0) {
        char last;
        if (pread(fd, &last, 1, out_start - 1) != 1) return false;
        out_on_ctrl_z = last == CTRL_Z;
    }
    out_pos = out_on_ctrl_z ? out_start - 1 : out_start;
    return true;
}

// The file the name holds now, locked: opened anew (an editor that saved
// the script by rename during the prompts left the stream opened before
// them on a file nobody reads), and kept only when the name still leads to
// it once the lock is held.
static dos_file *open_locked_at_name(const char *name) {
    const long deadline = now_ms() + lock_wait_ms();
    for (;;) {
        dos_file *f = open_script_for_append(name);
        if (!f) return nullptr;
        out_locked = false;
        if (!take_lock(dos_fileno(f), deadline)) {
            dos_fclose(f);
            return nullptr;
        }
        if (dos_names_file(name, f)) return f;
        if (out_locked) flock(dos_fileno(f), LOCK_UN);
        out_locked = false;
        dos_fclose(f);
        if (now_ms() >= deadline) return nullptr;
    }
}

void script_begin(const char *name) {
    out_len = 0;
    out_locked = out_held = out_failed = out_placed = out_wrote = false;
    out_begun = true;
    out_file = open_locked_at_name(name);
    out_fd = dos_fileno(out_file);
    if (out_fd < 0) {
        out_file = nullptr;
        out_failed = true;
        return;
    }
    platform_hold_signals();
    out_held = true;
    out_placed = place_text(out_fd);
    out_failed = !out_placed;
}

static void flush_text(void) {
    size_t done = 0;
    if (out_len && !out_failed) out_wrote = true;
    while (done < out_len && !out_failed) {
        ssize_t k = pwrite(out_fd, out_buf + done, out_len - done, out_pos);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            out_failed = true;
            break;
        }
        done += static_cast<size_t>(k);
        out_pos += k;
    }
    out_len = 0;
}

static void put_bytes(const char *p, size_t n) {
    while (n && !out_failed) {
        if (out_len == OUT_BUF_SIZE) flush_text();
        size_t k = n < OUT_BUF_SIZE - out_len ? n : OUT_BUF_SIZE - out_len;
        memcpy(out_buf + out_len, p, k);
        out_len += k;
        p += k;
        n -= k;
    }
}

void script_put(const char *s) {
    if (out_fd < 0 || out_failed) return;
    size_t n = strlen(s);
    while (n) {
        const char *lf = static_cast<const char *>(memchr(s, '\n', n));
        size_t k = lf ? static_cast<size_t>(lf - s) : n;
        put_bytes(s, k);
        if (!lf) break;
        put_bytes("\r\n", 2);
        s += k + 1;
        n -= k + 1;
    }
}

void script_printf(const char *fmt, ...) {
    char line[512];  // every formatted line holds at most a comment or a name
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= sizeof line) {
        out_failed = true;  // never a line cut short
        return;
    }
    script_put(line);
}

// Back to the length before this command's text, the Ctrl-Z it started on
// put back. Under the lock nobody else has written after that length.
static void cut_back(void) {
    if (!out_placed || !out_wrote) return;
    if (ftruncate(out_fd, out_start) == 0 && out_on_ctrl_z) {
        const char ctrl_z = CTRL_Z;
        ssize_t ignored = pwrite(out_fd, &ctrl_z, 1, out_start - 1);
        (void)ignored;
    }
}

bool close_script(dos_file *f) {
    bool failed = false;
    if (out_begun) {
        flush_text();
        failed = out_failed;
        if (failed) cut_back();
        if (out_locked) flock(out_fd, LOCK_UN);
        if (out_held) platform_release_signals();
        if (out_file && dos_fclose(out_file) != 0) failed = true;
        out_file = nullptr;
        out_fd = -1;
        out_begun = out_locked = out_held = out_failed = false;
    }
    if (dos_fclose(f) != 0) failed = true;
    if (!failed) return true;
    readout_message(MSG_WRITE_FAILED);
    return false;
}

void script_reset(void) {
    if (out_held) platform_release_signals();
    if (out_file) dos_fclose(out_file);  // its close also drops the lock
    out_file = nullptr;
    out_len = 0;
    out_fd = -1;
    out_begun = out_locked = out_held = out_failed = out_placed = out_wrote = out_on_ctrl_z = false;
    out_start = out_pos = 0;
}

void write_snapshot(const char *name) {
    dos_file *f = open_script_for_append(name);
    if (!f) {
        script_open_failed();
        return;
    }
    clear_readout_row();
    con_printf("%s", tr(PROMPT_COMMENT));
    char comment[COMMENT_MAX + 1] = "";
    int r = input_line(comment, COMMENT_MAX);
    if (r < 0) {
        close_script(f);
        return;
    }
    script_begin(name);
    if (r > 0) script_printf(COMMENT_LINE, comment);
    char field[PALETTE_FIELD_LEN + 1];
    palette_field(cur_palette, field);
    script_put(FULL_PALETTE_HEAD);
    script_put(field);
    script_put(FULL_PALETTE_TAIL);
    close_script(f);
}
