// SPDX-License-Identifier: GPL-3.0-or-later
// DOS services on the host: streams over stdio with DOS text and binary
// modes (regular files only), file length, delete, marks of files this
// process wrote, fnsplit, and spawnlp without a shell.
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/process/platform_internal.h"
#include "platform/dos/sjis.h"

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace {

const int CTRL_Z = 0x1A;  // DOS end-of-text mark
enum { OP_NONE, OP_READ, OP_WRITE };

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
    std::string path = host_path(name);
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Opened without waiting (a FIFO's open waits for the other end), then
    // refused unless it is a regular file: a FIFO, socket or device would
    // block a read or write for good, or take the bytes somewhere else.
    int fd = open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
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

long filelength(int handle) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int dos_unlink(const char *name) {
    if (!name) return -1;
    std::string path = host_path(name);
    return !path.empty() && unlink(path.c_str()) == 0 ? 0 : -1;
}

bool dos_mark(dos_file *f, dos_file_mark *m) {
    struct stat st;
    if (!f || !m) return false;
    if (fflush(f->fp) != 0) f->failed = true;
    if (fstat(fileno(f->fp), &st) != 0) return false;
    m->dev = st.st_dev;
    m->ino = st.st_ino;
    m->size = st.st_size;
    m->mtime_sec = st.st_mtim.tv_sec;
    m->mtime_nsec = st.st_mtim.tv_nsec;
    m->ctime_sec = st.st_ctim.tv_sec;
    m->ctime_nsec = st.st_ctim.tv_nsec;
    return true;
}

namespace {

bool same_mark(const struct stat &st, const dos_file_mark &m) {
    return S_ISREG(st.st_mode) && st.st_dev == m.dev && st.st_ino == m.ino && st.st_size == m.size &&
           st.st_mtim.tv_sec == m.mtime_sec && st.st_mtim.tv_nsec == m.mtime_nsec &&
           st.st_ctim.tv_sec == m.ctime_sec && st.st_ctim.tv_nsec == m.ctime_nsec;
}

}  // namespace

bool dos_is_marked(dos_file *f, const dos_file_mark &m) {
    struct stat st;
    return f && fstat(fileno(f->fp), &st) == 0 && same_mark(st, m);
}

int dos_unlink_marked(const char *name, const dos_file_mark &m) {
    if (!name) return -1;
    std::string path = host_path(name);
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !same_mark(st, m)) return -1;
    return unlink(path.c_str()) == 0 ? 0 : -1;
}

bool dos_same_name(const char *a, const char *b) {
    if (!a || !b) return false;
    std::string pa = host_path(a), pb = host_path(b);
    if (pa.empty() || pb.empty()) return false;
    struct stat sa, sb;
    if (stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Not both there: the same folder and a name the look-up takes as one
    // (ASCII case aside).
    auto split = [](const std::string &p, std::string *dir, std::string *base) {
        size_t slash = p.rfind('/');
        *dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
        *base = slash == std::string::npos ? p : p.substr(slash + 1);
    };
    std::string da, ba, db, bb;
    split(pa, &da, &ba);
    split(pb, &db, &bb);
    if (ba.size() != bb.size() || stat(da.c_str(), &sa) != 0 || stat(db.c_str(), &sb) != 0 ||
        sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino)
        return false;
    for (size_t i = 0; i < ba.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(ba[i]), y = static_cast<unsigned char>(bb[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool dos_exists(const char *name) {
    if (!name) return false;
    std::string path = host_path(name);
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

namespace {

bool is_program(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string exe_dir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string p(buf, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// The host path of the program to run, "" when none is found. Only the
// executable's own directory and absolute PATH entries are searched: a
// program planted in the current directory, or in a folder that a relative
// PATH entry names, never runs.
std::string find_program(const char *dos_name) {
    std::string spelled = host_spelling(dos_name);
    if (spelled.empty()) return "";
    if (spelled.find('/') != std::string::npos) return host_path(dos_name);
    std::vector<std::string> dirs;
    std::string own = exe_dir();
    if (!own.empty()) dirs.push_back(own);
    if (const char *env = getenv("PATH")) {
        std::string all = env;
        size_t i = 0;
        while (i <= all.size()) {
            size_t j = all.find(':', i);
            if (j == std::string::npos) j = all.size();
            std::string d = all.substr(i, j - i);
            if (!d.empty() && d[0] == '/') dirs.push_back(d);
            i = j + 1;
        }
    }
    for (const std::string &d : dirs) {
        std::string e = host_entry(d, spelled);
        if (e.empty()) continue;
        std::string cand = d.back() == '/' ? d + e : d + "/" + e;
        if (is_program(cand)) return cand;
    }
    return "";
}

// In the child: every descriptor above 2 closes at exec. Only system calls
// here (the parent may have threads: no allocation after fork).
void mark_fds_cloexec() {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    int dfd = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        alignas(8) char buf[4096];
        long n;
        while ((n = syscall(SYS_getdents64, dfd, buf, sizeof buf)) > 0) {
            for (long off = 0; off < n;) {
                // linux_dirent64: d_ino 8, d_off 8, d_reclen 2, d_type 1, d_name
                unsigned short reclen;
                memcpy(&reclen, buf + off + 16, sizeof reclen);
                const char *name = buf + off + 19;
                int fd = 0;
                bool digits = *name != 0;
                for (const char *c = name; *c; ++c) {
                    if (*c < '0' || *c > '9') { digits = false; break; }
                    fd = fd * 10 + (*c - '0');
                }
                if (digits && fd > 2 && fd != dfd) fcntl(fd, F_SETFD, FD_CLOEXEC);
                off += reclen;
            }
        }
        close(dfd);
        if (n == 0) return;
    }
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

constexpr long CHILD_TIMEOUT_DEFAULT = 30;     // seconds
constexpr long CHILD_TIMEOUT_MAX = 24 * 3600;  // seconds

// How long a child may run before it is killed: MORVENTA_DISPLAYER_TIMEOUT
// seconds, 1 to a day; unset or anything else gives 30.
long child_timeout_ms() {
    long seconds = CHILD_TIMEOUT_DEFAULT;
    if (const char *v = getenv("MORVENTA_DISPLAYER_TIMEOUT")) {
        char *end = nullptr;
        errno = 0;
        long n = strtol(v, &end, 10);
        if (errno == 0 && end != v && *end == 0 && n >= 1 && n <= CHILD_TIMEOUT_MAX) seconds = n;
    }
    return seconds * 1000;
}

long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until the child ends or the bound passes; a child still running
// then is killed. Returns waitpid's result with the status in *status.
// running_child is cleared while the ended child is still unreaped, so that
// its number, free again after the reaping, is never killed by our exit.
pid_t wait_bounded(pid_t pid, int *status) {
    long deadline = now_ms() + child_timeout_ms();
    bool ended = false;
#ifdef SYS_pidfd_open
    int pfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pfd >= 0) {
        for (;;) {
            long left = deadline - now_ms();
            if (left <= 0) break;
            pollfd p{pfd, POLLIN, 0};
            int r = poll(&p, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
            if (r > 0) {
                ended = true;
                break;
            }
            if (r < 0 && errno != EINTR) break;
        }
        close(pfd);
    }
#endif
    if (!ended) {
        // No pidfd (or poll failed): look every few milliseconds.
        for (;;) {
            siginfo_t info{};
            int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (r == 0 && info.si_pid == pid) {
                ended = true;
                break;
            }
            if (r < 0 && errno != EINTR) {  // not our child to wait for (SIGCHLD ignored)
                running_child = 0;
                return -1;
            }
            if (now_ms() >= deadline) break;
            timespec pause{0, 5 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    if (!ended) kill(pid, SIGKILL);
    running_child = 0;
    pid_t w;
    do w = waitpid(pid, status, 0); while (w < 0 && errno == EINTR);
    return w;
}

}  // namespace

int spawnlp(int mode, const char *path, const char *arg0, ...) {
    std::vector<std::string> args;
    if (arg0) {
        args.push_back(sjis_to_host(arg0, strlen(arg0)));
        va_list ap;
        va_start(ap, arg0);
        while (const char *a = va_arg(ap, const char *)) args.push_back(sjis_to_host(a, strlen(a)));
        va_end(ap);
    }
    if (mode != P_WAIT || !path || !arg0) {
        errno = EINVAL;
        return -1;
    }
    std::string prog = find_program(path);
    if (prog.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it with nothing written.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    screen_check_segment();  // a screen moved to private memory is named to the child as none
    fflush(nullptr);  // the child sees everything written so far
    // No signal between the fork and the record of the child: our exit
    // ends whatever child it has.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    pid_t pid = fork();
    if (pid > 0) running_child = pid;
    if (pid != 0) sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        int e = errno;
        close(report[0]);
        close(report[1]);
        errno = e;
        return -1;
    }
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        mark_fds_cloexec();
        execv(prog.c_str(), argv.data());
        int e = errno;
        ssize_t w;
        do w = write(report[1], &e, sizeof e); while (w < 0 && errno == EINTR);
        _exit(127);
    }
    close(report[1]);
    int child_errno = 0;
    ssize_t got;
    do got = read(report[0], &child_errno, sizeof child_errno); while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    pid_t w = wait_bounded(pid, &status);
    screen_check_segment();  // the child may have cut the segment short
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        errno = child_errno;
        return -1;
    }
    if (w < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
