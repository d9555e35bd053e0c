// SPDX-License-Identifier: GPL-3.0-or-later
// The palette script: line kinds, appending, and the snapshot.
#pragma once
#include "palette/palette_store.h"
#include "script/syntax.h"

struct dos_file;

constexpr int COMMENT_MAX = 80;  // bytes of a typed comment

// The 48 digits of p, green, red, blue per palette number, and a NUL.
void palette_field(const Palette &p, char out[PALETTE_FIELD_LEN + 1]);

// Opens the script for reading and writing, as the command starts. A
// missing file is created empty; a file that exists but cannot be opened,
// or whose length or last byte cannot be read, is left alone (null). The
// caller closes the stream with close_script.
dos_file *open_script_for_append(const char *name);

// The command's text, once its prompts are answered. script_begin opens the
// file that name holds now (the stream opened before the prompts is never
// written: the name may have been given another file meanwhile), takes its
// advisory lock (waited for up to 30 s), holds the ending signals and
// places the text at the end of the file as it is now: on a final Ctrl-Z,
// else after the last byte. script_put and script_printf add text (LF as
// CR LF) until close_script.
void script_begin(const char *name);
void script_put(const char *s);
void script_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the command's text and closes both streams. When a write failed, the
// file is cut back to its length before this command's text (a final Ctrl-Z
// that the text overwrote is put back) while the lock is still held; then
// the user is told on the readout row, and false is returned.
bool close_script(dos_file *f);

// Tells the user on the readout row that the script could not be opened,
// waits for a key and reprints the readout.
void script_open_failed(void);

// The writer as a run starts it: no command's text under way (a command cut
// off in the middle, as a test may leave one, is forgotten; its stream is
// the caller's).
void script_reset(void);


void write_snapshot(const char *name);
