// SPDX-License-Identifier: GPL-3.0-or-later
// The host arguments as the program sees them: UTF-8 from the host turned
// into Shift-JIS, kept for the whole run. Each conversion is recorded (see
// argument_to_sjis), so that a name given here reaches the disk as typed.
#include "platform/dos/start.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/text/sjis.h"

namespace {

struct arg_set {
    std::vector<std::string> text;
    std::vector<char *> ptrs;  // into text, null-terminated
    arg_set *prev;
};
// Never freed, and never destroyed at exit either: the strings outlive every
// caller, exit hooks included. A second call gets a set of its own.
// Marked used: never read, so the optimiser would drop it and the leak
// checker would then see the sets as lost.
__attribute__((used)) arg_set *arg_sets = nullptr;

}  // namespace

char **dos_args(int argc, char **argv) {
    if (argc < 0 || !argv) return argv;
    arg_set *set = new arg_set;
    set->prev = arg_sets;
    arg_sets = set;
    set->text.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i] ? argv[i] : "";
        set->text.push_back(argument_to_sjis(a, strlen(a)));
    }
    for (std::string &s : set->text) set->ptrs.push_back(s.data());
    set->ptrs.push_back(nullptr);
    return set->ptrs.data();
}
