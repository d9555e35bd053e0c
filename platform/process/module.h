// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' own modules (the window, the media calls, the decoders):
// found beside the running program or in the library folder beside it,
// never the working folder or a search path (posix/module.cpp; on Windows
// the parts linked in, win32/module.cpp).
#pragma once
#include <string>

// The function entry of a module of the programs' own, file (such as
// morventa-window.so). Null after one line on standard error, or with why
// given, null and the reason in *why (for a caller that tells it in a line
// of its own).
void *module_entry(const char *file, const char *entry, std::string *why = nullptr);
