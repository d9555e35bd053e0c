// SPDX-License-Identifier: GPL-3.0-or-later
// The name the editor and the displayer give a picture (see picture_name.h).
#include "picture/picture_name.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"
#include "platform/text/sjis_bytes.h"

// Works out from a host path which file name the programs will search for, and compares it with
// the real one. The path's last part goes to Shift-JIS, is cut, split for its name part, given
// ".zq" and spelled for the host again; an empty answer means the two agree.
constexpr size_t OPTION_NAME_MAX = 79;  // an -m value is kept to 79 bytes, whole characters

std::string picture_name_note(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const std::string base = slash ? slash + 1 : path;
    std::string sjis = argument_to_sjis(base.data(), base.size());
    size_t keep = 0;
    // Steps by whole characters: a two-byte one at offset 78 would end at 80, so the cut falls at
    // 78.
    while (keep < sjis.size()) {
        size_t step = sjis_char_len(sjis.data(), sjis.size(), keep);
        if (keep + step > OPTION_NAME_MAX) break;
        keep += step;
    }
    sjis.resize(keep);
    const char *from = sjis.c_str();
    while (*from == ' ') from++;
    char part[MAXFILE];
    fnsplit(from, nullptr, nullptr, part, nullptr);
    const std::string looked_for = dos_host_spelling((std::string(part) + ".zq").c_str());
    if (looked_for.size() == base.size() && ascii_case_equal(looked_for.data(), base.data(), base.size())) return "";
    // Text that was valid before and is not now was split by the cut.
    if (utf8_valid(base.data(), base.size()) && !utf8_valid(looked_for.data(), looked_for.size()))
        return "morventa and zq.exe cannot reach it: its name part, cut to 8 bytes, ends inside a character "
               "(a name part of at most 8 bytes in Shift-JIS is reached)";
    return "morventa and zq.exe will look for " + looked_for;
}
