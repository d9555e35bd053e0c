// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests: temporary folders, files, running programs.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"

std::string make_temp_dir(const char *tag);            // a fresh folder, gone when the test program ends
std::string read_file(const std::string &path);        // whole file, "" when missing
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);
std::vector<std::string> names_in(const std::string &dir);              // its entries but . and .., sorted
std::map<std::string, std::string> contents_of(const std::string &dir);  // each entry's bytes; a link as "-> target"

using run_result = child_result;
// Runs program with args in cwd, standard input fed from input, extra
// environment entries "NAME=value" added (MORVENTA_VIDEO=headless is the
// default); the whole run is bounded by timeout_seconds.
run_result run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::string &input, const std::string &cwd,
                       const std::vector<std::string> &env = {}, int timeout_seconds = 60);

// For tests that run the program's code in their own process: the headless
// frontend, with standard input at /dev/null so that a case that reads more
// keys than it gives ends the test program instead of hanging.
void use_headless_without_stdin(void);
