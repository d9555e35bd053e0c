// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side's shared helpers: UTF-8 and UTF-16, the running
// program's own path, errno from a Win32 error, command-line quoting, and
// the names Windows takes for no file.
#pragma once
#include <string>

std::wstring utf8_to_wide(const char *s);
std::string wide_to_utf8(const wchar_t *s);
// A path (UTF-8) for the wide file calls: one near MAX_PATH or longer made
// absolute and given the \\?\ form (\\?\UNC\ for a network one), which
// takes it whole where Windows has not been told to take long paths; a
// shorter one as it is.
std::wstring host_wide_path(const char *path);
std::string program_path_utf8(void);   // the running program's file, "" when unknown
std::string program_folder_utf8(void); // its folder with a trailing '\', "" when unknown
int win32_errno(unsigned long error);
// One argument added to a command line, quoted as the C runtime's
// command-line parser reads it back.
void append_quoted_argument(std::wstring &cmd, const std::wstring &arg);
// Why Windows would open no file of its own at path (UTF-8): a component
// is a device name it reserves (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9 and their superscript forms, CONIN$, CONOUT$; also with an
// extension: nul.mml is NUL) or holds a character it forbids (< > : " | ? *
// or a control character; ':' only after a drive letter). "" when it would;
// else the reason naming the device or the character, and *code (when
// given) MV_ENAME_DEVICE or MV_ENAME_CHARACTER.
std::string windows_name_refusal(const char *path, int *code = nullptr);
