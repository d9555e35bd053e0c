// Runs a piece of platform code in a forked child, as a whole process of its
// own: standard input fed from bytes, standard output and error captured,
// the exit hooks run at its end.
#pragma once
#include <functional>
#include <string>

struct child_result {
    int status;       // exit status, or 128 + signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// body runs in the child, which then ends with exit(0) unless body ends it.
child_result run_child(const std::function<void()> &body, const std::string &input = "");
