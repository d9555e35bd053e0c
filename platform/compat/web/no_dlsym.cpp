// SPDX-License-Identifier: GPL-3.0-or-later
// The page's programs are linked whole, with nothing to load at run time:
// a look-up of an optional symbol (libimagequant's OpenMP, say) finds none,
// where emscripten's own dlsym would end the program.
#include <dlfcn.h>

extern "C" void *dlsym(void *, const char *) { return nullptr; }
