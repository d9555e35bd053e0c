// Output files of fadeview: written to a temporary file in the same folder
// and renamed over the name only when complete, so that a failed or cut run
// never leaves a half-written file under the name.
#pragma once
#include <cstdio>
#include <string>

struct fv_out {
    std::string path;  // the name to replace
    std::string temp;  // the temporary file beside it
    std::FILE *f;      // open on temp (null once closed)
};

// Makes the temporary file (mode 0666 less the umask). false with a reason.
bool fv_out_open(fv_out *o, const std::string &path, std::string *why);
// Flushes, closes and renames over path; on any failure removes the temporary file.
bool fv_out_commit(fv_out *o, std::string *why);
// Closes and removes the temporary file.
void fv_out_abort(fv_out *o);
