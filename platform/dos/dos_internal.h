// SPDX-License-Identifier: GPL-3.0-or-later
// What the DOS services' own files share: the stream's flush for the host's
// marks. Not for the core.
#pragma once

struct dos_file;

// Writes what the stream holds; false (and the stream marked failed) when
// that write failed.
bool dos_flush(dos_file *f);
