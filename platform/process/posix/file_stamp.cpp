// SPDX-License-Identifier: GPL-3.0-or-later
// A file's stamp on POSIX: device, inode, length and modification time.
#include "platform/process/file_stamp.h"

#include <sys/stat.h>

bool file_stamp_of(const char *path, file_stamp *s) {
    struct stat st;
    *s = file_stamp{};
    if (!path || stat(path, &st) != 0) return false;
    s->volume = static_cast<unsigned long long>(st.st_dev);
    s->id = static_cast<unsigned long long>(st.st_ino);
    s->size = static_cast<long long>(st.st_size);
    s->written = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}
