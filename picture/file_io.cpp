// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reading and writing for the picture tools (see file_io.h).
#include "picture/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

static std::string with_errno(const char *what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

bool read_whole_file(const char *path, size_t max_bytes, std::vector<uint8_t> *bytes,
                     std::string *error) {
    // O_NONBLOCK: a FIFO or device at the name must not stop the open; it is
    // refused below by its type.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = with_errno("cannot open it", errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *error = with_errno("cannot read it", errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        close(fd);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        char line[120];
        std::snprintf(line, sizeof line, "the file is %lld bytes long, more than the %zu this takes",
                      static_cast<long long>(st.st_size), max_bytes);
        *error = line;
        close(fd);
        return false;
    }
    bytes->clear();
    bytes->resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == bytes->size()) {
            // The file grew while it was read.
            if (bytes->size() > max_bytes) {
                *error = "the file grew past the size this takes while it was read";
                close(fd);
                return false;
            }
            bytes->resize(bytes->size() * 2 > max_bytes + 1 ? max_bytes + 1 : bytes->size() * 2);
        }
        ssize_t r = read(fd, bytes->data() + got, bytes->size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            *error = with_errno("cannot read it", errno);
            close(fd);
            return false;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    close(fd);
    bytes->resize(got);
    return true;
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

bool replacement_begin(file_replacement *r, const char *path, file_mode_rule mode, std::string *error) {
    r->path = path;
    r->temp.clear();
    r->fd = -1;
    r->mode = mode;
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
    // "DIR/.NAME.PID.N.tmp" beside the target, so that the rename stays on
    // one file system; the name part is tried afresh on a clash.
    size_t slash = r->path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : r->path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? r->path : r->path.substr(slash + 1);
    for (int attempt = 0; attempt < 100 && r->fd < 0; attempt++) {
        char tag[32];
        std::snprintf(tag, sizeof tag, ".%ld.%d", static_cast<long>(getpid()), attempt);
        r->temp = dir + "." + base + tag + ".tmp";
        r->fd = open(r->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, bits);
        if (r->fd < 0 && errno != EEXIST) break;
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
    if (ok && rename(r->temp.c_str(), r->path.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        replacement_abandon(r);
        *error = with_errno("cannot write it", saved);
        return false;
    }
    r->temp.clear();
    return true;
}

void replacement_abandon(file_replacement *r) {
    if (r->fd >= 0) close(r->fd);
    r->fd = -1;
    if (!r->temp.empty()) unlink(r->temp.c_str());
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
