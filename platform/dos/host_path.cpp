// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names turned into host paths: drive dropped, '\' as '/', each missing
// component matched ignoring ASCII case or by its Shift-JIS bytes; the
// components that came from an argument keep the argument's own bytes.
#include "platform/dos/host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/process/host.h"
#include "platform/text/sjis.h"
#include "platform/text/sjis_bytes.h"

namespace {

// A DOS name split for the host: drive dropped, components at each '\' or
// '/' that is a character of its own, each component in Shift-JIS and on
// the host. absolute when it begins with a separator.
struct split_name {
    std::string drive;  // "X:" where the host has drives, else empty
    bool absolute = false;
    std::vector<std::string> sjis, host;
};

split_name split_for_host(const char *dos_name) {
    split_name out;
    if (!dos_name) return out;
    size_t n = strlen(dos_name);
    size_t i = 0;
    if (n >= 2 && dos_name[1] == ':') {
        i = 2;  // a drive means something only where the host has drives
        unsigned char letter = static_cast<unsigned char>(dos_name[0]);
        if (host_has_drives() && ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
            out.drive.assign(dos_name, 2);
    }
    size_t start = i;
    bool first = true;
    for (;;) {
        bool at_end = i >= n;
        size_t len = at_end ? 0 : sjis_char_len(dos_name, n, i);
        if (at_end || (len == 1 && (dos_name[i] == '\\' || dos_name[i] == '/'))) {
            if (first && i == start && !at_end) {
                out.absolute = true;
            } else {
                out.sjis.emplace_back(dos_name + start, i - start);
                out.host.push_back(argument_to_host(dos_name + start, i - start));
            }
            first = false;
            if (at_end) break;
            start = i + 1;
        }
        i += at_end ? 0 : len;
    }
    return out;
}

// Shift-JIS names equal but for the case of single-byte ASCII letters (a
// trail byte is never folded).
bool sjis_case_equal(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    while (i < a.size()) {
        size_t la = sjis_char_len(a.data(), a.size(), i);
        size_t lb = sjis_char_len(b.data(), b.size(), i);
        if (la != lb) return false;
        if (la == 1) {
            unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
            if (x != y) return false;
        } else if (a.compare(i, la, b, i, la) != 0) {
            return false;
        }
        i += la;
    }
    return true;
}

bool all_ascii(const char *s) {
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80) return false;
    return true;
}

}  // namespace

std::string dos_host_spelling(const char *dos_name) {
    split_name parts = split_for_host(dos_name);
    std::string res = parts.drive + (parts.absolute ? "/" : "");
    for (size_t k = 0; k < parts.host.size(); ++k) {
        if (k) res += '/';
        res += parts.host[k];
    }
    return res;
}

std::string dos_host_entry(const std::string &dir, const std::string &name, const std::string &sjis) {
    if (name.empty()) return "";
    // A folder ending in '/' or in a drive's ':' (that drive's current folder) takes the name as it is.
    std::string full = dir.empty() ? name : (dir.back() == '/' || dir.back() == ':' ? dir + name : dir + "/" + name);
    struct stat st;
    if (lstat(full.c_str(), &st) == 0) return name;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return "";
    std::string by_case, by_sjis;
    bool sjis_ascii = all_ascii(sjis.c_str());
    while (dirent *e = readdir(d)) {
        if (strlen(e->d_name) == name.size() && ascii_case_equal(e->d_name, name.data(), name.size())) {
            if (by_case.empty() || strcmp(e->d_name, by_case.c_str()) < 0) by_case = e->d_name;
        } else if (!sjis.empty() && by_case.empty() && !(sjis_ascii && all_ascii(e->d_name))) {
            // An entry whose name converts to the same Shift-JIS bytes: the
            // same name to this program (U+301C and U+FF5E are both 0x8160).
            if (sjis_case_equal(utf8_to_sjis(e->d_name, strlen(e->d_name)), sjis) &&
                (by_sjis.empty() || strcmp(e->d_name, by_sjis.c_str()) < 0))
                by_sjis = e->d_name;
        }
    }
    closedir(d);
    return by_case.empty() ? by_sjis : by_case;
}

std::string dos_host_path(const char *dos_name) {
    split_name parts = split_for_host(dos_name);
    std::string res = parts.drive + (parts.absolute ? "/" : "");
    bool resolving = true;  // false once a component is missing: nothing below it exists
    for (size_t k = 0; k < parts.host.size(); ++k) {
        if (k) res += '/';
        std::string comp = parts.host[k];
        if (!comp.empty() && resolving && comp != "." && comp != "..") {
            std::string dir = res;
            if (k) dir.pop_back();  // without the '/' just added
            if (parts.absolute && dir.empty()) dir = "/";
            std::string e = dos_host_entry(dir, comp, parts.sjis[k]);
            if (e.empty())
                resolving = false;
            else
                comp = e;
        }
        res += comp;
    }
    return res;
}
