// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's own folder on Windows, from the loader's record of
// the executable: never the working folder or a search path; the host's
// facts beside it.
#include <windows.h>

#include <string>

#include "platform/process/host.h"
#include "platform/win32/wide.h"

const char *host_program_name(void) { return mv_program_short_name(); }

std::string program_folder(void) { return program_folder_utf8(); }

bool host_has_drives(void) { return true; }

// The user's display language, "en-US" given as "en_US"; "" when Windows
// gives none.
std::string host_language(void) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return "";
    std::string out;
    for (const wchar_t *p = name; *p; p++) {
        if (*p > 0x7F) return "";
        out += *p == L'-' ? '_' : static_cast<char>(*p);
    }
    return out;
}
