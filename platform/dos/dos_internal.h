// SPDX-License-Identifier: GPL-3.0-or-later
// What the DOS services' own files share: the stream's flush for the host's
// marks, the host's halves of the name comparison and of spawnlp. Not
// for the core.
#pragma once
#include <string>
#include <vector>

struct dos_file;

// Writes what the stream holds; false (and the stream marked failed) when
// that write failed.
bool dos_flush(dos_file *f);
// The characters that separate a host path's folders, the first the one a
// folder and a name are joined with.
extern const char HOST_FOLDER_SEPARATORS[];
// Why the host opens no file at a host path, "" when it would (Windows: a
// device name it reserves, a character it forbids; POSIX refuses none).
std::string dos_name_refusal(const std::string &path);
// The name's refusal has been told already (by the displayer that tried
// it): dos_fopen does not tell it again.
void dos_refusal_told(const char *dos_name);
// dos_same_name's host half (dos.cpp has the rest): where a chain of links
// at path ends, whether that is there or not.
std::string dos_link_end(std::string path);
// The host's rules for spawnlp's program search (spawn.cpp): PATH's list
// separator; a PATH entry as a folder to search, "" for one that is not
// absolute; whether a file is a program.
extern const char SPAWN_LIST_SEPARATOR;
std::string spawn_search_folder(const std::string &entry);
bool spawn_is_program(const std::string &path);
// Starts PROG with ARGS (host spelling), waits within spawn_timeout_ms and
// gives its exit status (128 + signal for one killed), -1 with errno set.
int spawn_and_wait(const std::string &prog, std::vector<std::string> &args);
// How long a child may run before it is killed: MORVENTA_DISPLAYER_TIMEOUT
// seconds, 1 to a day; unset or anything else gives 30.
long spawn_timeout_ms(void);
