// SPDX-License-Identifier: GPL-3.0-or-later
// What the picture tests share: the in-process screen, palettes, and
// running the built programs with screens of their own.
#pragma once
#include <string>
#include <vector>

#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "support/core_test.h"
#include "support/test_support.h"

// The test's own folder (the current directory of the in-process tests).
const std::string &work_dir();

// run_program without our screen's shared-memory name in the child's
// environment, so that the program makes a screen of its own.
run_result run_own_screen(const std::string &program, const std::vector<std::string> &args,
                          const std::string &input, const std::string &cwd,
                          const std::vector<std::string> &env = {});

void set_palette_bytes(const unsigned char block[48]);  // editor.cur_palette from red, green, blue bytes
std::string palette_bytes();                             // editor.cur_palette as 48 bytes (held values)
