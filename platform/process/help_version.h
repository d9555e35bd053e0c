// SPDX-License-Identifier: GPL-3.0-or-later
// --help and --version as a program's sole argument: the text goes to
// standard output before anything else starts, and the status says whether
// it got there.
#pragma once
#include <cstdio>
#include <cstring>

// The lines under the first of a --version text.
#define LICENSE_NOTICE                                                          \
    "Copyright (C) the morventa developers.\n"                                  \
    "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"   \
    "This is free software: you are free to change and redistribute it.\n"      \
    "There is NO WARRANTY, to the extent permitted by law.\n"

// true when argv is exactly PROGRAM --help or PROGRAM --version: the matching
// text is written and *status is 0, or 1 when standard output failed.
inline bool answer_help_or_version(int argc, char **argv, const char *help, const char *version, int *status) {
    if (argc != 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "--version") != 0)) return false;
    std::fputs(argv[1][2] == 'h' ? help : version, stdout);
    *status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    return true;
}
