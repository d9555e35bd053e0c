// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS program's start on the host: the environment read once, the host
// arguments, and the dumps written when the process ends on any path.
#pragma once

// Called early by every program: takes MORVENTA_* from the environment and
// arranges the end-of-process dumps and the restoring of the host terminal.
void dos_start(void);
// Converts the host arguments (UTF-8) to Shift-JIS in place of argv; bytes
// that are not valid UTF-8 pass as they are. The strings live for the run.
char **dos_args(int argc, char **argv);
// Writes MORVENTA_SCREENSHOT, MORVENTA_TEXT_DUMP, MORVENTA_CONSOLE_LOG now
// (also run by the exit work; idempotent).
void dos_write_dumps(void);
