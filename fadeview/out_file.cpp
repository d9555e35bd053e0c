// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's output files: a stdio stream over a file replacement.
#include "fadeview/out_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool fv_out_open(fv_out *o, const std::string &path, std::string *why) {
    o->f = nullptr;
    if (path.empty() || path.back() == '/') {
        *why = "the name is a folder";
        return false;
    }
    if (!replacement_begin(&o->r, path.c_str(), MODE_NEW_FILE, why)) return false;
    // The stream has a descriptor of its own, so that closing it leaves the
    // replacement's open for the sync before the rename.
    int fd = dup(o->r.fd);
    o->f = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!o->f) {
        *why = std::string("cannot create it: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        replacement_abandon(&o->r);
        return false;
    }
    return true;
}

bool fv_out_commit(fv_out *o, std::string *why) {
    bool ok = !o->f || (std::fflush(o->f) == 0 && !std::ferror(o->f));
    int err = errno;
    if (o->f && std::fclose(o->f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    o->f = nullptr;
    if (!ok) {
        *why = std::string("cannot write it: ") + std::strerror(err ? err : EIO);
        replacement_abandon(&o->r);
        return false;
    }
    return replacement_commit(&o->r, why);
}

void fv_out_abort(fv_out *o) {
    if (o->f) std::fclose(o->f);
    o->f = nullptr;
    replacement_abandon(&o->r);
}
