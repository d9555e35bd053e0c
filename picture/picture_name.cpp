// SPDX-License-Identifier: GPL-3.0-or-later
// The name the editor and the displayer give a picture (see picture_name.h).
#include "picture/picture_name.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/sjis.h"

constexpr size_t OPTION_NAME_MAX = 79;  // an -m value is kept to 79 bytes, whole characters

static bool ascii_case_equal(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Whole UTF-8 characters only (no cut sequence, no stray byte).
static bool whole_utf8(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; k++)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::string picture_name_note(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const std::string base = slash ? slash + 1 : path;
    std::string sjis = argument_to_sjis(base.data(), base.size());
    size_t keep = 0;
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
    const std::string looked_for = host_spelling((std::string(part) + ".zq").c_str());
    if (ascii_case_equal(looked_for, base)) return "";
    if (whole_utf8(base) && !whole_utf8(looked_for))
        return "morventa and zq.exe cannot reach it: its name part, cut to 8 bytes, ends inside a character "
               "(a name part of at most 8 bytes in Shift-JIS is reached)";
    return "morventa and zq.exe will look for " + looked_for;
}
