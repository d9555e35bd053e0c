// Temporary output files renamed into place when complete.
#include "fadeview/out_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

bool fv_out_open(fv_out *o, const std::string &path, std::string *why) {
    o->path = path;
    o->f = nullptr;
    size_t k = path.rfind('/');
    std::string dir = k == std::string::npos ? "" : path.substr(0, k + 1);
    std::string base = k == std::string::npos ? path : path.substr(k + 1);
    if (base.empty()) {
        *why = "the name is a folder";
        return false;
    }
    std::string tmpl = dir + "." + base + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    int fd = mkstemp(buf.data());
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    o->temp = buf.data();
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) { /* the file stays private: harmless */ }
    o->f = fdopen(fd, "wb");
    if (!o->f) {
        *why = std::strerror(errno);
        close(fd);
        unlink(o->temp.c_str());
        return false;
    }
    return true;
}

bool fv_out_commit(fv_out *o, std::string *why) {
    bool ok = o->f && std::fflush(o->f) == 0 && !std::ferror(o->f);
    int err = errno;
    if (o->f && std::fclose(o->f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    o->f = nullptr;
    if (ok && rename(o->temp.c_str(), o->path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        *why = std::strerror(err ? err : EIO);
        unlink(o->temp.c_str());
    }
    return ok;
}

void fv_out_abort(fv_out *o) {
    if (o->f) std::fclose(o->f);
    o->f = nullptr;
    if (!o->temp.empty()) unlink(o->temp.c_str());
}
