// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts' folder in the page: where the page puts the PCF faces it fetched.
#include "platform/machine/font.h"

std::string font_dir_default(void) { return "/morventa/fonts"; }
