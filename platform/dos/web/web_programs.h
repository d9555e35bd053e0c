// SPDX-License-Identifier: GPL-3.0-or-later
// The programs linked into the page's module beside morventa (zq.exe): spawnlp
// calls one's main in place of starting a process.
#pragma once

using web_program_main = int (*)(int argc, char **argv);
// Registers a program under its file name; returns true (for a static initializer).
bool web_program_register(const char *name, web_program_main fn);
