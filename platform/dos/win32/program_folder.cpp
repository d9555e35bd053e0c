// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's own folder on Windows, from the loader's record of
// the executable: never the working folder or a search path.
#include <string>

#include "platform/process/platform_internal.h"
#include "platform/win32/wide.h"

std::string program_folder(void) { return program_folder_utf8(); }

bool host_has_drives(void) { return true; }
