// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's own folder, by the kernel's link to the executable:
// never the working folder or a search path, which another user could plant
// files in. The host's facts beside it: no drives, the language from the
// locale variables alone.
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/process/host.h"

const char *host_program_name(void) { return program_invocation_short_name; }

std::string program_folder(void) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0 || buf[0] != '/') return "";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

bool host_has_drives(void) { return false; }

std::string host_language(void) { return ""; }
