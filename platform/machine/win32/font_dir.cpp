// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts' folder on Windows: beside the program, as the zip holds them.
#include "platform/machine/font.h"

#include "platform/win32/wide.h"

std::string font_dir_default(void) { return program_folder_utf8(); }
