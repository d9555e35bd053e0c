// SPDX-License-Identifier: GPL-3.0-or-later
// Appending a command's text to the script. The script is made before the
// command asks anything (open_script_for_append); once the text is ready,
// the file the name holds then is opened once, locked, and the text placed
// at its end: on a final Ctrl-Z, else after the last byte. A text that
// cannot go in whole is taken out again.
#pragma once
#include <sys/types.h>

#include <cstddef>

struct dos_file;

constexpr size_t APPEND_BUF_SIZE = 64 * 1024;  // the text goes out in pieces of this size

// One append, from script_begin to script_close.
struct script_append {
    dos_file *file;  // the file at the name, locked; null when it could not be had
    int fd;          // its descriptor, -1 without it
    bool locked;     // the advisory lock is ours (a file system without locks gives none)
    bool held;       // the ending signals are held
    bool placed;     // start and on_ctrl_z are known
    bool wrote;      // a write was tried: the file may hold part of the text
    bool failed;     // the text cannot go in whole
    bool on_ctrl_z;  // the text starts on a final Ctrl-Z, at start - 1
    off_t start;     // the file's length before the text
    off_t pos;       // where the next byte goes
    size_t len;      // bytes waiting in buf
    char buf[APPEND_BUF_SIZE];
};

// The script as a command starts, before its prompts: a missing file is
// created empty. The stream is closed at once. False, the file left alone,
// for a file that exists but cannot be opened for reading and writing, or
// whose length or last byte cannot be read.
bool open_script_for_append(const char *name);

// Opens the file that name holds now (an editor that saved the script by
// rename during the prompts left another file at the name; a missing one is
// created again), takes its advisory lock (waited for up to 30 s), keeps it
// only when the name still leads to it, holds the ending signals and places
// the text. When any of it fails, the text is dropped and script_close
// gives false.
void script_begin(script_append *a, const char *name);
// The next bytes of the text, as they go into the file.
void script_put(script_append *a, const char *bytes, size_t n);
// Writes what is left and closes the file. When a write failed, the file is
// first cut back to its length before the text (a final Ctrl-Z that the
// text overwrote is put back) while the lock is still held; false then.
// The lock and the signals are let go in every case.
bool script_close(script_append *a);
