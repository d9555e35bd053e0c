// SPDX-License-Identifier: GPL-3.0-or-later
// What the DOS services' own files share: the stream's flush for the host's
// marks, the name comparison, and the host's halves of spawnlp. Not for
// the core.
#pragma once
#include <string>
#include <vector>

struct dos_file;

// Writes what the stream holds; false (and the stream marked failed) when
// that write failed.
bool dos_flush(dos_file *f);
// True when a and b are the same bytes but for the case of ASCII letters,
// as the host's look-up of a name not yet made takes them.
bool same_name_but_ascii_case(const std::string &a, const std::string &b);
// The host path of the program a DOS name names, "" when none is found:
// only our executable's folder and absolute PATH entries are searched.
std::string spawn_find_program(const char *dos_name);
// Starts PROG with ARGS (host spelling), waits within spawn_timeout_ms and
// gives its exit status (128 + signal for one killed), -1 with errno set.
int spawn_and_wait(const std::string &prog, std::vector<std::string> &args);
// How long a child may run before it is killed: MORVENTA_DISPLAYER_TIMEOUT
// seconds, 1 to a day; unset or anything else gives 30.
long spawn_timeout_ms(void);
