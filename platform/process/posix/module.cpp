// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' modules on POSIX: loaded with dlopen from the running
// program's own folder, or lib/morventa/frontend beside it once installed.
#include "platform/process/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process/host.h"

// The modules' folder relative to the programs' folder once installed
// (bin/ to lib/morventa/frontend/); beside the programs in the build tree.
#ifndef MV_MODULE_DIR
#define MV_MODULE_DIR "../lib/morventa/frontend"
#endif

void *module_entry(const char *file, const char *entry, std::string *why) {
    // How the messages name it: the windows' modules as the window module,
    // any other by its file.
    const std::string what = std::strstr(file, "window") ? std::string("the window module")
                                                          : std::string("the module ") + file;
    std::string dir = program_folder();  // never the working folder or a search path
    if (dir.empty()) {
        if (why) *why = "no path to the program";
        else std::fprintf(stderr, "%s: %s cannot be found: no path to the program\n", host_program_name(),
                          what.c_str());
        return nullptr;
    }
    std::string error;
    for (const std::string &path : {dir + file, dir + MV_MODULE_DIR "/" + file}) {
        if (access(path.c_str(), F_OK) != 0) continue;
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            error = dlerror();
            continue;
        }
        if (void *fn = dlsym(h, entry)) return fn;
        error = path + ": not a morventa module";
        dlclose(h);
    }
    if (error.empty()) error = std::string("no ") + file + " beside the program";
    if (why) *why = error;
    else std::fprintf(stderr, "%s: %s cannot be loaded: %s\n", host_program_name(), what.c_str(),
                      error.c_str());
    return nullptr;
}
