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

bool replace_file(const char *path, const uint8_t *data, size_t n, file_mode_rule mode,
                  std::string *error) {
    mode_t bits = 0666 & ~current_umask();
    if (mode == MODE_KEEP_TARGET) {
        struct stat st;
        if (stat(path, &st) != 0) {
            *error = with_errno("cannot open it", errno);
            return false;
        }
        bits = st.st_mode & 07777;
    }
    // "DIR/.NAME.XXXXXX.tmp" beside the target, so that the rename stays on
    // one file system; the name part is tried afresh on a clash.
    std::string p = path;
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        char tag[32];
        std::snprintf(tag, sizeof tag, ".%ld.%d", static_cast<long>(getpid()), attempt);
        temp = dir + "." + base + tag + ".tmp";
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, bits);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = with_errno("cannot create it", errno);
        return false;
    }
    bool ok = write_all(fd, data, n);
    int saved = errno;
    // open() applied the umask; a kept mode is set as it was.
    if (ok && mode == MODE_KEEP_TARGET && fchmod(fd, bits) != 0) ok = false, saved = errno;
    if (ok && fsync(fd) != 0) ok = false, saved = errno;
    if (close(fd) != 0 && ok) ok = false, saved = errno;
    if (ok && rename(temp.c_str(), path) != 0) ok = false, saved = errno;
    if (!ok) {
        unlink(temp.c_str());
        *error = with_errno("cannot write it", saved);
        return false;
    }
    return true;
}
