// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names on the host: the path a DOS name stands for, and the entry of a
// folder that a name matches.
#pragma once
#include <string>

// A DOS name as a host path: a drive prefix "X:" dropped (the rest stands
// relative to the current directory, or to / when it begins with a
// separator), '\' as '/', UTF-8 (characters that came from an argument as
// the argument's bytes); for each component, when the exact name is
// missing, the entry of that directory that matches ignoring ASCII case, or
// else one whose name converts to the same Shift-JIS bytes (several: the
// first in byte order). A name that matches nothing stays as given, so new
// files get the name as typed.
std::string dos_host_path(const char *dos_name);
// The spelling part of dos_host_path alone: drive dropped, '\' as '/', UTF-8;
// no look-up in any directory.
std::string dos_host_spelling(const char *dos_name);
// The entry of host directory dir ("" for the current one) named name, or
// else the one matching it ignoring ASCII case, or else (when sjis, the
// name's Shift-JIS form, is given) one whose name converts to sjis ignoring
// ASCII case; "" when there is none.
std::string dos_host_entry(const std::string &dir, const std::string &name, const std::string &sjis = "");
