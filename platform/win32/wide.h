// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side's shared helpers: UTF-8 and UTF-16, the running
// program's own path, errno from a Win32 error, and command-line quoting.
#pragma once
#include <string>

std::wstring utf8_to_wide(const char *s);
std::string wide_to_utf8(const wchar_t *s);
std::string program_path_utf8(void);   // the running program's file, "" when unknown
std::string program_folder_utf8(void); // its folder with a trailing '\', "" when unknown
int win32_errno(unsigned long error);
// One argument added to a command line, quoted as the C runtime's
// command-line parser reads it back.
void append_quoted_argument(std::wstring &cmd, const std::wstring &arg);
