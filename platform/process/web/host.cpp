// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own folder in its in-memory file system, where the page puts
// the catalogues and the programs linked into the module are found; no
// drives; the language the browser is set to (navigator.language), since a
// page has no locale variables of its own.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/process/host.h"

namespace {

// navigator.language ("ja", "en-GB") as a locale name ("ja", "en_GB"); "" without one.
EM_JS(char *, browser_language, (void), {
    var lang = (typeof navigator !== 'undefined' && navigator.language) || "";
    if (!/^[A-Za-z]{2,3}([-_][A-Za-z0-9]{2,8})?$/.test(lang)) lang = "";
    lang = lang.replace('-', '_');
    var n = lengthBytesUTF8(lang) + 1;
    var p = _malloc(n);
    stringToUTF8(lang, p, n);
    return p;
});

}  // namespace

const char *host_program_name(void) { return program_invocation_short_name; }

std::string program_folder(void) { return "/morventa/"; }

bool host_has_drives(void) { return false; }

std::string host_language(void) {
    char *p = browser_language();
    std::string lang = p ? p : "";
    std::free(p);
    return lang;
}
