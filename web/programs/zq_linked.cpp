// SPDX-License-Identifier: GPL-3.0-or-later
// zq.exe in the page's module: displayer/zq_main.cpp compiled with its main
// renamed, registered so that spawnlp finds it in the page's own folder.
#include "platform/dos/web/web_programs.h"

int zq_exe_main(int argc, char **argv);

static const bool registered = web_program_register("zq.exe", zq_exe_main);
