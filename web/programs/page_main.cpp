// SPDX-License-Identifier: GPL-3.0-or-later
// The page's entry: morventa's main (app/main.cpp, compiled with its main
// renamed), ended through exit. A main that returns after the key wait was
// suspended returns into the page's event loop, not into the C runtime's
// start, so only exit runs the exit work (the dumps) and tells the page.
#include <sys/stat.h>

#include <cstdlib>

int morventa_program_main(int argc, char **argv);

int main(int argc, char **argv) {
    umask(022);  // a process's usual mask; emscripten starts with 0777
    std::exit(morventa_program_main(argc, argv));
}
