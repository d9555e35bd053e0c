// SPDX-License-Identifier: GPL-3.0-or-later
// spawnlp's portable half: the arguments taken in their host spelling, the
// mode and program checked, and the child's time bound; the host finds the
// program and starts and waits for it (posix/spawn.cpp, win32/spawn.cpp).
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/sjis.h"

namespace {
constexpr long CHILD_TIMEOUT_DEFAULT = 30;     // seconds
constexpr long CHILD_TIMEOUT_MAX = 24 * 3600;  // seconds
}  // namespace

long spawn_timeout_ms(void) {
    long seconds = CHILD_TIMEOUT_DEFAULT;
    if (const char *v = getenv("MORVENTA_DISPLAYER_TIMEOUT")) {
        char *end = nullptr;
        errno = 0;
        long n = strtol(v, &end, 10);
        if (errno == 0 && end != v && *end == 0 && n >= 1 && n <= CHILD_TIMEOUT_MAX) seconds = n;
    }
    return seconds * 1000;
}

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
    std::string prog = spawn_find_program(path);
    if (prog.empty()) {
        errno = ENOENT;
        return -1;
    }
    return spawn_and_wait(prog, args);
}
