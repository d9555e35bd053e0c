// SPDX-License-Identifier: GPL-3.0-or-later
// DOS services on the host: streams over stdio with DOS text and binary
// modes (regular files only), file length, delete and fnsplit. The marks of
// files this process wrote and spawnlp are the host's (posix/).
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"
#include "platform/text/sjis_bytes.h"
#include "platform/process/file_stamp.h"
#include "platform/process/host.h"

namespace {

const int CTRL_Z = 0x1A;  // DOS end-of-text mark
enum { OP_NONE, OP_READ, OP_WRITE };

bool tell_refusals;              // dos_tell_refused_names was called
std::vector<std::string> told;   // the names whose refusal has been told

bool was_told(const std::string &name) {
    for (const std::string &t : told)
        if (t == name) return true;
    return false;
}

// When the host refuses the name itself, one line with the reason on
// standard error, the first time only; errno is kept.
void tell_refusal(const char *name, const std::string &path) {
    if (!tell_refusals || was_told(name)) return;
    int e = errno;
    std::string why = dos_name_refusal(path);
    if (!why.empty()) {
        told.push_back(name);
        std::string shown = sjis_to_utf8(name, strlen(name));
        fprintf(stderr, "%s: %s: %s\n", host_program_name(), shown.c_str(), why.c_str());
    }
    errno = e;
}

}  // namespace

// A stdio stream (so that exit() flushes it) and what DOS adds on top.
struct dos_file {
    FILE *fp;
    bool text;       // LF written as CR LF, CR LF read as LF, reads end at Ctrl-Z
    bool can_read;
    bool can_write;
    bool failed;     // a read or write has failed
    int last_op;     // OP_READ or OP_WRITE: stdio needs a seek between the two
};

namespace {

// Switching a '+' stream between reading and writing needs a reposition.
void begin_op(dos_file *f, int op) {
    if (f->last_op != OP_NONE && f->last_op != op) {
        long pos = ftell(f->fp);
        if (pos >= 0)
            fseek(f->fp, pos, SEEK_SET);
        else
            fflush(f->fp);
    }
    f->last_op = op;
}

bool write_raw(dos_file *f, const char *p, size_t n) {
    if (n == 0) return true;
    if (fwrite(p, 1, n, f->fp) != n) {
        f->failed = true;
        return false;
    }
    return true;
}

// Writes n bytes, each LF as CR LF in text mode; the count of input bytes
// that went out whole.
size_t write_bytes(dos_file *f, const char *p, size_t n) {
    if (!f->can_write) {
        f->failed = true;
        errno = EBADF;
        return 0;
    }
    begin_op(f, OP_WRITE);
    if (!f->text) return write_raw(f, p, n) ? n : 0;
    size_t done = 0;
    while (done < n) {
        const char *lf = static_cast<const char *>(memchr(p + done, '\n', n - done));
        size_t chunk = lf ? static_cast<size_t>(lf - (p + done)) : n - done;
        if (!write_raw(f, p + done, chunk)) return done;
        done += chunk;
        if (!lf) break;
        if (!write_raw(f, "\r\n", 2)) return done;
        ++done;
    }
    return done;
}

// One byte, or EOF; in text mode EOF at Ctrl-Z (which stays unread) and
// CR LF taken as LF.
int read_char(dos_file *f) {
    int c = getc(f->fp);
    if (c == EOF) {
        if (ferror(f->fp)) f->failed = true;
        return EOF;
    }
    if (!f->text) return c;
    if (c == CTRL_Z) {
        ungetc(c, f->fp);
        return EOF;
    }
    if (c == '\r') {
        int d = getc(f->fp);
        if (d == '\n') return '\n';
        if (d != EOF) ungetc(d, f->fp);
        else if (ferror(f->fp)) f->failed = true;
    }
    return c;
}

bool can_start_read(dos_file *f) {
    if (!f->can_read) {
        f->failed = true;
        errno = EBADF;
        return false;
    }
    begin_op(f, OP_READ);
    return true;
}

}  // namespace

dos_file *dos_fopen(const char *name, const char *mode) {
    if (!name || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') {
        errno = EINVAL;
        return nullptr;
    }
    bool plus = false, binary = false, text = false, excl = false;
    for (const char *m = mode + 1; *m; ++m) {
        switch (*m) {
        case '+': plus = true; break;
        case 'b': binary = true; break;
        case 't': text = true; break;
        case 'x': excl = true; break;
        default: errno = EINVAL; return nullptr;
        }
    }
    if ((binary && text) || (excl && kind == 'r')) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = O_CLOEXEC;
    const char *fmode;
    if (kind == 'r') {
        flags |= plus ? O_RDWR : O_RDONLY;
        fmode = plus ? "r+" : "r";
    } else if (kind == 'w') {
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        fmode = plus ? "w+" : "w";
    } else {
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        fmode = plus ? "a+" : "a";
    }
    if (excl) flags |= O_EXCL;
    std::string path = dos_host_path(name);
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Opened without waiting (a FIFO's open waits for the other end), then
    // refused unless it is a regular file: a FIFO, socket or device would
    // block a read or write for good, or take the bytes somewhere else.
    int fd = open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        tell_refusal(name, path);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        close(fd);
        errno = dir ? EISDIR : EPERM;
        return nullptr;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return nullptr;
    }
    FILE *fp = fdopen(fd, fmode);
    if (!fp) {
        int e = errno;
        close(fd);
        errno = e;
        return nullptr;
    }
    dos_file *f = new dos_file;
    f->fp = fp;
    f->text = !binary;
    f->can_read = kind == 'r' || plus;
    f->can_write = kind != 'r' || plus;
    f->failed = false;
    f->last_op = OP_NONE;
    return f;
}

void dos_tell_refused_names(void) { tell_refusals = true; }

void dos_refusal_told(const char *dos_name) {
    if (dos_name && !was_told(dos_name)) told.push_back(dos_name);
}

int dos_fclose(dos_file *f) {
    if (!f) return EOF;
    int r = 0;
    if (fflush(f->fp) != 0) r = EOF;
    if (f->failed || ferror(f->fp)) r = EOF;
    if (fclose(f->fp) != 0) r = EOF;
    delete f;
    return r;
}

size_t dos_fread(void *buf, size_t size, size_t count, dos_file *f) {
    if (!f || !buf || size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) count = SIZE_MAX / size;
    if (!can_start_read(f)) return 0;
    if (!f->text) {
        size_t got = fread(buf, size, count, f->fp);
        if (got < count && ferror(f->fp)) f->failed = true;
        return got;
    }
    size_t total = size * count;
    char *out = static_cast<char *>(buf);
    size_t got = 0;
    while (got < total) {
        int c = read_char(f);
        if (c == EOF) break;
        out[got++] = static_cast<char>(c);
    }
    return got / size;
}

size_t dos_fwrite(const void *buf, size_t size, size_t count, dos_file *f) {
    if (!f || !buf || size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) count = SIZE_MAX / size;
    return write_bytes(f, static_cast<const char *>(buf), size * count) / size;
}

int dos_fgetc(dos_file *f) {
    if (!f || !can_start_read(f)) return EOF;
    return read_char(f);
}

int dos_fputc(int c, dos_file *f) {
    if (!f) return EOF;
    char b = static_cast<char>(c);
    return write_bytes(f, &b, 1) == 1 ? static_cast<unsigned char>(b) : EOF;
}

int dos_fputs(const char *s, dos_file *f) {
    if (!f || !s) return EOF;
    size_t n = strlen(s);
    return write_bytes(f, s, n) == n ? 0 : EOF;
}

int dos_fprintf(dos_file *f, const char *fmt, ...) {
    if (!f || !fmt) return EOF;
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(again);
        return EOF;
    }
    std::string big;
    const char *text = small;
    if (static_cast<size_t>(n) >= sizeof small) {
        big.resize(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), fmt, again);
        text = big.data();
    }
    va_end(again);
    return write_bytes(f, text, static_cast<size_t>(n)) == static_cast<size_t>(n) ? n : EOF;
}

int dos_fseek(dos_file *f, long offset, int whence) {
    if (!f) return -1;
    f->last_op = OP_NONE;
    return fseek(f->fp, offset, whence) == 0 ? 0 : -1;
}

long dos_ftell(dos_file *f) { return f ? ftell(f->fp) : -1L; }

int dos_ferror(dos_file *f) { return f && (f->failed || ferror(f->fp)) ? 1 : 0; }

int dos_fileno(dos_file *f) { return f ? fileno(f->fp) : -1; }

bool dos_flush(dos_file *f) {
    if (!f) return false;
    if (fflush(f->fp) == 0) return true;
    f->failed = true;
    return false;
}

namespace {

// The folder part of a host path and its last name: "." for a bare name,
// the root for a name in it ("/", and "X:/" on a host with drives, where
// "X:" alone would be that drive's current folder).
void split_path(const std::string &p, std::string *dir, std::string *base) {
    const size_t slash = p.find_last_of(HOST_FOLDER_SEPARATORS);
    if (slash == std::string::npos) {
        dir->assign(1, '.');
        *base = p;
        return;
    }
    const bool root = slash == 0 || (slash == 2 && p[1] == ':' && host_has_drives());
    dir->assign(p, 0, root ? slash + 1 : slash);
    base->assign(p, slash + 1, std::string::npos);
}

}  // namespace

bool dos_same_name(const char *a, const char *b) {
    if (!a || !b) return false;
    std::string pa = dos_host_path(a), pb = dos_host_path(b);
    if (pa.empty() || pb.empty()) return false;
    pa = dos_link_end(pa);
    pb = dos_link_end(pb);
    file_stamp sa, sb;
    if (file_stamp_of(pa.c_str(), &sa) && file_stamp_of(pb.c_str(), &sb))
        return sa.volume == sb.volume && sa.id == sb.id;
    // Not both there: the same folder and a name the look-up takes as one.
    std::string da, ba, db, bb;
    split_path(pa, &da, &ba);
    split_path(pb, &db, &bb);
    return same_file(da.c_str(), db.c_str()) && ba.size() == bb.size() &&
           ascii_case_equal(ba.data(), bb.data(), ba.size());
}

long filelength(int handle) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int dos_unlink(const char *name) {
    if (!name) return -1;
    std::string path = dos_host_path(name);
    return !path.empty() && unlink(path.c_str()) == 0 ? 0 : -1;
}

bool dos_exists(const char *name) {
    if (!name) return false;
    std::string path = dos_host_path(name);
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// Copies at most cap - 1 bytes of s[0..n) into out, never splitting a
// double-byte character, and ends it with a NUL.
void copy_part(char *out, size_t cap, const char *s, size_t n) {
    if (!out) return;
    size_t k = 0;
    while (k < n) {
        size_t len = sjis_char_len(s, n, k);
        if (k + len > cap - 1) break;
        k += len;
    }
    memcpy(out, s, k);
    out[k] = 0;
}

}  // namespace

void fnsplit(const char *path, char *drive, char *dir, char *name, char *ext) {
    if (drive) drive[0] = 0;
    if (dir) dir[0] = 0;
    if (name) name[0] = 0;
    if (ext) ext[0] = 0;
    if (!path) return;
    const char *p = path;
    while (*p == ' ') ++p;
    if (p[0] && p[1] == ':') {
        copy_part(drive, MAXDRIVE, p, 2);
        p += 2;
    }
    size_t n = strlen(p);
    size_t dir_end = 0;  // just past the last separator
    size_t dot = n;      // the last '.' after it, n when none
    for (size_t i = 0; i < n;) {
        size_t len = sjis_char_len(p, n, i);
        if (len == 1) {
            if (p[i] == '\\' || p[i] == '/') {
                dir_end = i + 1;
                dot = n;
            } else if (p[i] == '.') {
                dot = i;
            }
        }
        i += len;
    }
    copy_part(dir, MAXDIR, p, dir_end);
    copy_part(name, MAXFILE, p + dir_end, dot - dir_end);
    copy_part(ext, MAXEXT, p + dot, n - dot);
}

