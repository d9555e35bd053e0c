// SPDX-License-Identifier: GPL-3.0-or-later
// Output files of fadeview: a replacement of the name (picture/file_io.h)
// written through a stdio stream, renamed over the name only when complete,
// so that a failed or cut run never leaves a half-written file under the name.
#pragma once
#include <cstdio>
#include <string>

#include "picture/file_io.h"

struct fv_out {
    file_replacement r;  // r.temp is the temporary file beside the name
    std::FILE *f;        // open on the temporary file (null once closed)
};

// Makes the temporary file (mode 0666 less the umask). false with a reason.
bool fv_out_open(fv_out *o, const std::string &path, std::string *why);
// Flushes and closes the stream, then commits the replacement; on any failure
// removes the temporary file.
bool fv_out_commit(fv_out *o, std::string *why);
// Closes and removes the temporary file.
void fv_out_abort(fv_out *o);
