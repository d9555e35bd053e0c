// SPDX-License-Identifier: GPL-3.0-or-later
// The page's tools module: zqconv and fadeview, their mains renamed, one
// run per instance of the module, chosen by the first argument's name as a
// shell would by the program's.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

int zqconv_main(int argc, char **argv);
int fadeview_main(int argc, char **argv);

int main(int argc, char **argv) {
    umask(022);  // emscripten starts with 0777: every new file would have no permission bits
    if (argc > 0 && std::strcmp(argv[0], "zqconv") == 0) return zqconv_main(argc, argv);
    if (argc > 0 && std::strcmp(argv[0], "fadeview") == 0) return fadeview_main(argc, argv);
    std::fprintf(stderr, "tools: zqconv or fadeview\n");
    return 2;
}
