// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts' folder on POSIX: where Debian's X font packages put them.
#include "platform/machine/font.h"

std::string font_dir_default(void) { return FONT_DIR_DEFAULT; }
