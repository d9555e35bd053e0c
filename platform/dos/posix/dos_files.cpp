// SPDX-License-Identifier: GPL-3.0-or-later
// What tells one file from another on POSIX: marks of files this process
// wrote (device, inode, length, change times) and names that lead to one file.
#include "platform/dos/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_internal.h"
#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"

bool dos_mark(dos_file *f, dos_file_mark *m) {
    struct stat st;
    if (!f || !m) return false;
    dos_flush(f);
    if (fstat(dos_fileno(f), &st) != 0) return false;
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
    return f && fstat(dos_fileno(f), &st) == 0 && same_mark(st, m);
}

int dos_unlink_marked(const char *name, const dos_file_mark &m) {
    if (!name) return -1;
    std::string path = dos_host_path(name);
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !same_mark(st, m)) return -1;
    return unlink(path.c_str()) == 0 ? 0 : -1;
}

bool dos_names_file(const char *name, dos_file *f) {
    if (!name || !f) return false;
    std::string path = dos_host_path(name);
    struct stat at, st;
    return !path.empty() && stat(path.c_str(), &at) == 0 && fstat(dos_fileno(f), &st) == 0 &&
           at.st_dev == st.st_dev && at.st_ino == st.st_ino;
}

const char HOST_FOLDER_SEPARATORS[] = "/";

// Any name is a file's here.
std::string dos_name_refusal(const std::string &) { return ""; }

// A dangling link names the file a create through it would make; at most
// 40 links, as the kernel's own limit for a path.
std::string dos_link_end(std::string path) {
    constexpr int LINK_HOPS_MAX = 40;
    for (int hop = 0; hop < LINK_HOPS_MAX; hop++) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[4096];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        std::string to(target, static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

