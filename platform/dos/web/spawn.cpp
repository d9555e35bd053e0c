// SPDX-License-Identifier: GPL-3.0-or-later
// spawnlp's host half in the page: no processes, so a program is one linked
// into the module (web_programs.h) and found in the page's own folder; its
// main is called with the arguments and its status returned. It shares our
// screen, which the displayer finds by the name screen_init set.
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/web/web_programs.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process/host.h"

const char SPAWN_LIST_SEPARATOR = ':';

namespace {

struct linked_program {
    const char *name;
    web_program_main fn;
};
constexpr int MAX_PROGRAMS = 8;
linked_program programs[MAX_PROGRAMS];
int program_count;

web_program_main linked(const std::string &path) {
    const std::string own = program_folder();
    if (path.compare(0, own.size(), own) != 0) return nullptr;
    const std::string name = path.substr(own.size());
    for (int i = 0; i < program_count; i++)
        if (name == programs[i].name) return programs[i].fn;
    return nullptr;
}

}  // namespace

bool web_program_register(const char *name, web_program_main fn) {
    if (program_count == MAX_PROGRAMS) return false;
    programs[program_count++] = {name, fn};
    return true;
}

std::string spawn_search_folder(const std::string &entry) { return !entry.empty() && entry[0] == '/' ? entry : ""; }

bool spawn_is_program(const std::string &path) { return linked(path) != nullptr; }

int spawn_and_wait(const std::string &prog, std::vector<std::string> &args) {
    web_program_main fn = linked(prog);
    if (!fn) {
        errno = ENOENT;
        return -1;
    }
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return fn(static_cast<int>(args.size()), argv.data());
}
