// The host arguments as the program sees them: UTF-8 from the host turned
// into Shift-JIS, kept for the whole run.
#include "platform/platform.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/sjis.h"

char **platform_args(int argc, char **argv) {
    if (argc < 0 || !argv) return argv;
    // Never freed: the strings must outlive every caller. A second call gets
    // storage of its own and leaves the first intact.
    auto *text = new std::vector<std::string>();
    auto *ptrs = new std::vector<char *>();
    text->reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i] ? argv[i] : "";
        text->push_back(utf8_to_sjis(a, strlen(a)));
    }
    for (std::string &s : *text) ptrs->push_back(s.data());
    ptrs->push_back(nullptr);
    return ptrs->data();
}
