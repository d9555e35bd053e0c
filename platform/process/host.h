// SPDX-License-Identifier: GPL-3.0-or-later
// What the host says of the running process: its folder, whether names have
// drives, the user's language where the host keeps one (posix/host.cpp,
// win32/host.cpp).
#pragma once
#include <string>

// The running program's name, as messages begin with it ("morventa").
const char *host_program_name(void);
// The running program's folder with a '/' at its end; "" when unknown.
std::string program_folder(void);
// True where a name's "X:" names a drive of the host (Windows); elsewhere it is dropped.
bool host_has_drives(void);
// The user's language where the host keeps one outside the environment
// (Windows: the display language, as "en_US"); "" where the locale
// variables alone say it (POSIX).
std::string host_language(void);
