// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reading and writing for the picture tools (see file_io.h).
#include "picture/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

static std::string with_errno(const char *what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// open_regular_file, opened for reading (O_RDONLY) or for writing in place
// (O_RDWR).
static int open_regular(const char *path, int mode, size_t max_bytes, uint64_t *size, std::string *error) {
    // O_NONBLOCK: a FIFO or device at the name must not stop the open; it is
    // refused below by its type.
    int fd = open(path, mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = with_errno("cannot open it", errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *error = with_errno("cannot read it", errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        close(fd);
        return -1;
    }
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        char line[120];
        std::snprintf(line, sizeof line, "the file is %lld bytes long, more than the %zu this takes",
                      static_cast<long long>(st.st_size), max_bytes);
        *error = line;
        close(fd);
        return -1;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

int open_regular_file(const char *path, size_t max_bytes, uint64_t *size, std::string *error) {
    return open_regular(path, O_RDONLY, max_bytes, size, error);
}

bool read_open_file(int fd, uint64_t size, size_t max_bytes, std::vector<uint8_t> *bytes, std::string *error) {
    bytes->clear();
    bytes->resize(static_cast<size_t>(size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == bytes->size()) {
            // The file grew while it was read.
            if (bytes->size() > max_bytes) {
                *error = "the file grew past the size this takes while it was read";
                return false;
            }
            bytes->resize(bytes->size() * 2 > max_bytes + 1 ? max_bytes + 1 : bytes->size() * 2);
        }
        ssize_t r = read(fd, bytes->data() + got, bytes->size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            *error = with_errno("cannot read it", errno);
            return false;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    bytes->resize(got);
    return true;
}

bool read_whole_file(const char *path, size_t max_bytes, std::vector<uint8_t> *bytes,
                     std::string *error) {
    uint64_t size = 0;
    int fd = open_regular_file(path, max_bytes, &size, error);
    if (fd < 0) return false;
    const bool ok = read_open_file(fd, size, max_bytes, bytes, error);
    close(fd);
    return ok;
}

static bool write_all(int fd, const uint8_t *data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

static mode_t current_umask(void) {
    mode_t m = umask(022);
    umask(m);
    return m;
}

// ---- temporary files removed at a terminating signal ----

// The temporary files that exist now, for the signal handler: a slot's path
// is written before the file is made and the slot marked live only once it
// is, and unmarked only after the rename or removal, so the handler removes
// nothing but a file of ours. More at once than this, or a longer path, go
// untracked (they are still removed on every other way out).
constexpr int TEMP_SLOTS = 8;
constexpr size_t TEMP_PATH_MAX = 4096;
static char temp_path[TEMP_SLOTS][TEMP_PATH_MAX];
static volatile sig_atomic_t temp_live[TEMP_SLOTS];
static volatile sig_atomic_t temp_taken[TEMP_SLOTS];

// Every signal whose default action ends the process and that can be caught.
static const int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                     SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

static void remove_temps_and_die(int sig) {
    for (int i = 0; i < TEMP_SLOTS; i++)
        if (temp_live[i]) unlink(temp_path[i]);
    // The handler is set only where the default was: end as it would have.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
}

// Sets the handler, once, for each ending signal still at its default; one
// that the program ignores or handles itself is left alone.
static void catch_ending_signals(void) {
    static bool done;
    if (done) return;
    done = true;
    for (int sig : ENDING_SIGNALS) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = remove_temps_and_die;
        sigemptyset(&sa.sa_mask);
        for (int other : ENDING_SIGNALS) sigaddset(&sa.sa_mask, other);
        sigaction(sig, &sa, nullptr);
    }
}

// A free slot holding path (not yet live), or -1.
static int take_slot(const std::string &path) {
    if (path.size() >= TEMP_PATH_MAX) return -1;
    for (int i = 0; i < TEMP_SLOTS; i++) {
        if (temp_taken[i]) continue;
        temp_taken[i] = 1;
        std::memcpy(temp_path[i], path.c_str(), path.size() + 1);
        return i;
    }
    return -1;
}

static void free_slot(const std::string &path) {
    for (int i = 0; i < TEMP_SLOTS; i++)
        if (temp_taken[i] && path == temp_path[i]) {
            temp_live[i] = 0;
            temp_taken[i] = 0;
            return;
        }
}

// ---- replacements ----

// Why the rename may not go over what stands at path, or "" when it may: a
// regular file, or a link to one, is replaced (the link by the file), and a
// missing name or a dangling link becomes a new file. A FIFO, a device, a
// socket or a folder, or a link to one, stays: a file put in its place
// would take the name from what it stood for.
static std::string not_replaceable(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0 || S_ISREG(st.st_mode)) return "";
    struct stat own;
    const bool link = lstat(path, &own) == 0 && S_ISLNK(own.st_mode);
    const char *kind = S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode) ? "a device"
#ifdef S_ISBLK
                       : S_ISBLK(st.st_mode) ? "a device"
#endif
#ifdef S_ISSOCK
                       : S_ISSOCK(st.st_mode) ? "a socket"
#endif
                                              : "a special file";
    return std::string("it is ") + (link ? "a link to " : "") + kind +
           (link ? ", not to a regular file" : ", not a regular file") + "; nothing is written";
}

// 64 bits for a temporary file's name that no other process can foresee:
// the system's random bytes, or, should they fail, the time, the process
// number and a count of calls mixed (splitmix64's finaliser).
static uint64_t name_bits(void) {
    uint64_t v;
    if (getentropy(&v, sizeof v) == 0) return v;
    static uint64_t count;
    v = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
        static_cast<uint64_t>(getpid()) << 40 ^ ++count * 0x9e3779b97f4a7c15ull;
    v = (v ^ v >> 30) * 0xbf58476d1ce4e5b9ull;
    v = (v ^ v >> 27) * 0x94d049bb133111ebull;
    return v ^ v >> 31;
}

bool replacement_begin(file_replacement *r, const char *path, file_mode_rule mode, std::string *error) {
    r->path = path;
    r->temp.clear();
    r->fd = -1;
    r->mode = mode;
    const std::string refused = not_replaceable(path);
    if (!refused.empty()) {
        *error = refused;
        return false;
    }
    mode_t bits = 0666 & ~current_umask();
    if (mode == MODE_KEEP_TARGET) {
        struct stat st;
        if (stat(path, &st) != 0) {
            *error = with_errno("cannot open it", errno);
            return false;
        }
        bits = st.st_mode & 07777;
    }
    r->bits = bits;
    catch_ending_signals();
    // "DIR/.morventa.XXXXXXXXXXXXXXXX.tmp" (64 random bits) beside the
    // target, so that the rename stays on one file system; a name taken,
    // by chance or planted, gets new bits.
    size_t slash = r->path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : r->path.substr(0, slash + 1);
    int slot = -1;
    for (int attempt = 0; attempt < 100 && r->fd < 0; attempt++) {
        char name[48];
        std::snprintf(name, sizeof name, ".morventa.%016llx.tmp", static_cast<unsigned long long>(name_bits()));
        r->temp = dir + name;
        slot = take_slot(r->temp);
        r->fd = open(r->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, bits);
        if (r->fd >= 0) {
            if (slot >= 0) temp_live[slot] = 1;
            break;
        }
        if (slot >= 0) free_slot(r->temp);
        if (errno != EEXIST) break;
    }
    if (r->fd < 0) {
        *error = with_errno("cannot create it", errno);
        r->temp.clear();
        return false;
    }
    return true;
}

bool replacement_commit(file_replacement *r, std::string *error) {
    bool ok = r->fd >= 0;
    int saved = ok ? 0 : EBADF;
    // open() applied the umask; a kept mode is set as it was.
    if (ok && r->mode == MODE_KEEP_TARGET && fchmod(r->fd, r->bits) != 0) ok = false, saved = errno;
    if (ok && fsync(r->fd) != 0) ok = false, saved = errno;
    if (r->fd >= 0 && close(r->fd) != 0 && ok) ok = false, saved = errno;
    r->fd = -1;
    // Looked at again: the name may have been taken while the file was written.
    std::string taken = ok ? not_replaceable(r->path.c_str()) : "";
    if (!taken.empty()) {
        replacement_abandon(r);
        *error = taken;
        return false;
    }
    if (ok && rename(r->temp.c_str(), r->path.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        replacement_abandon(r);
        *error = with_errno("cannot write it", saved);
        return false;
    }
    free_slot(r->temp);
    r->temp.clear();
    return true;
}

void replacement_abandon(file_replacement *r) {
    if (r->fd >= 0) close(r->fd);
    r->fd = -1;
    if (!r->temp.empty()) {
        unlink(r->temp.c_str());
        free_slot(r->temp);
    }
    r->temp.clear();
}

bool replace_file(const char *path, const uint8_t *data, size_t n, file_mode_rule mode,
                  std::string *error) {
    file_replacement r;
    if (!replacement_begin(&r, path, mode, error)) return false;
    if (!write_all(r.fd, data, n)) {
        int saved = errno;
        replacement_abandon(&r);
        *error = with_errno("cannot write it", saved);
        return false;
    }
    return replacement_commit(&r, error);
}

bool write_into_file(const char *path, size_t offset, const uint8_t *data, size_t n, size_t max_bytes,
                     std::string *error) {
    uint64_t size = 0;
    int fd = open_regular(path, O_RDWR, max_bytes, &size, error);
    if (fd < 0) return false;
    const off_t old_size = static_cast<off_t>(size);
    int saved = 0;
    // Bytes before offset that the file lacks become 0, then the data.
    static const uint8_t zeros[16] = {};
    const off_t start = static_cast<off_t>(offset);
    for (off_t at = old_size; !saved && at < start;) {
        ssize_t w = pwrite(fd, zeros, std::min(sizeof zeros, static_cast<size_t>(start - at)), at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) saved = w < 0 ? errno : ENOSPC;
        else at += w;
    }
    for (size_t done = 0; !saved && done < n;) {
        ssize_t w = pwrite(fd, data + done, n - done, start + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) saved = w < 0 ? errno : ENOSPC;
        else done += static_cast<size_t>(w);
    }
    if (!saved && fsync(fd) != 0) saved = errno;
    if (saved) {
        struct stat now;
        if (fstat(fd, &now) == 0 && now.st_size > old_size && ftruncate(fd, old_size) != 0) {
            // The length stays as the write left it; the error is reported all the same.
        }
    }
    if (close(fd) != 0 && !saved) saved = errno;
    if (saved) {
        *error = with_errno("cannot write it", saved);
        return false;
    }
    return true;
}

bool rewrite_file(const char *path, const uint8_t *data, size_t n, std::string *error) {
    // O_NOFOLLOW: only a file at the name itself; open_regular refuses any
    // other kind by its type.
    uint64_t size = 0;
    int fd = open_regular(path, O_WRONLY | O_NOFOLLOW, SIZE_MAX, &size, error);
    if (fd < 0) return false;
    int saved = 0;
    if (ftruncate(fd, 0) != 0) saved = errno;
    if (!saved && !write_all(fd, data, n)) saved = errno;
    if (!saved && fsync(fd) != 0) saved = errno;
    if (close(fd) != 0 && !saved) saved = errno;
    if (saved) {
        *error = with_errno("cannot write it", saved);
        return false;
    }
    return true;
}
