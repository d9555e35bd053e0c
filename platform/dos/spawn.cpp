// SPDX-License-Identifier: GPL-3.0-or-later
// spawnlp's portable half: the arguments taken in their host spelling (a
// name from the command line as it was typed), the mode checked, the
// program found, and the child's time bound; the host starts and waits for
// it (posix/spawn.cpp, win32/spawn.cpp).
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"
#include "platform/machine/segment.h"
#include "platform/process/host.h"

namespace {
constexpr long CHILD_TIMEOUT_DEFAULT = 30;     // seconds
constexpr long CHILD_TIMEOUT_MAX = 24 * 3600;  // seconds

// The host path of the program a DOS name names, "" when none is found. A
// name with a folder is taken as it stands; else only our executable's own
// folder and the absolute PATH entries are searched: a program planted in
// the current folder, or in one that a relative PATH entry names, never runs.
std::string find_program(const char *dos_name) {
    std::string spelled = dos_host_spelling(dos_name);
    if (spelled.empty()) return "";
    if (spelled.find_first_of(HOST_FOLDER_SEPARATORS) != std::string::npos) return dos_host_path(dos_name);
    std::vector<std::string> dirs;
    std::string own = program_folder();
    if (!own.empty()) dirs.push_back(own);
    if (const char *env = getenv("PATH")) {
        const std::string all = env;
        for (size_t i = 0; i <= all.size();) {
            size_t j = all.find(SPAWN_LIST_SEPARATOR, i);
            if (j == std::string::npos) j = all.size();
            std::string d = spawn_search_folder(all.substr(i, j - i));
            if (!d.empty()) dirs.push_back(d);
            i = j + 1;
        }
    }
    for (const std::string &d : dirs) {
        const std::string sep = std::strchr(HOST_FOLDER_SEPARATORS, d.back()) ? "" : std::string(1, HOST_FOLDER_SEPARATORS[0]);
        // The name as spelled first, by the host's own test (the only one
        // that takes a folder past MAX_PATH on Windows); then as the look-up
        // finds it.
        if (spawn_is_program(d + sep + spelled)) return d + sep + spelled;
        std::string e = dos_host_entry(d, spelled);
        if (e.empty() || e == spelled) continue;
        std::string cand = d + sep + e;
        if (spawn_is_program(cand)) return cand;
    }
    return "";
}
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
        args.push_back(argument_to_host(arg0, strlen(arg0)));
        va_list ap;
        va_start(ap, arg0);
        while (const char *a = va_arg(ap, const char *)) args.push_back(argument_to_host(a, strlen(a)));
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
    screen_check_segment();  // a screen moved to private memory is named to the child as none
    fflush(nullptr);         // the child sees everything written so far
    return spawn_and_wait(prog, args);
}
