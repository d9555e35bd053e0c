// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 and UTF-16 at the Win32 API, the program's own path, errno from a
// Win32 error, command-line quoting, and the names Windows takes for no file.
#include "platform/win32/wide.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Converts strings for the Win32 API in two calls, one for the size and one to fill the buffer;
// null, empty or failed input gives an empty string. The program's path is fetched as UTF-16 and
// handed out through wide_to_utf8.
std::wstring utf8_to_wide(const char *s) {
    if (!s || !*s) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    // The length -1 makes n include the terminating null: "abc" gives 4, cut to 3 here.
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

std::string wide_to_utf8(const wchar_t *s) {
    if (!s || !*s) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string u(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, u.data(), n, nullptr, nullptr);
    u.resize(static_cast<size_t>(n - 1));
    return u;
}

std::wstring host_wide_path(const char *path) {
    // 12 below MAX_PATH: a folder's name must leave room for an 8.3 name in it.
    constexpr size_t LONG_FROM = MAX_PATH - 12;
    std::wstring w = utf8_to_wide(path);
    if (w.size() < LONG_FROM || w.compare(0, 4, L"\\\\?\\") == 0 || w.compare(0, 4, L"\\\\.\\") == 0) return w;
    // The full form ('/' as '\', "." and ".." resolved): \\?\ takes neither.
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return w;
    full.resize(n);
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string program_path_utf8(void) {
    std::wstring buf(1024, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return "";
        // A truncated path returns the full buffer size, so only a smaller count is complete;
        // otherwise the buffer doubles, up to 131072 characters.
        if (n < buf.size()) {
            buf.resize(n);
            return wide_to_utf8(buf.c_str());
        }
        if (buf.size() > 65536) return "";
        buf.resize(buf.size() * 2);
    }
}

std::string program_folder_utf8(void) {
    std::string p = program_path_utf8();
    size_t sep = p.find_last_of("\\/");
    // The separator is kept, so a file name can be appended directly.
    return sep == std::string::npos ? "" : p.substr(0, sep + 1);
}

int win32_errno(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DIRECTORY: return ENOTDIR;
    // Even error 0 lands here, so call this only after a failure.
    default: return EIO;
    }
}

void append_quoted_argument(std::wstring &cmd, const std::wstring &arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        cmd += arg;
        return;
    }
    // Backslashes count only before a quote: doubled there, and before the
    // closing quote; a quote of the argument's own is escaped.
    cmd += L'"';
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++slashes;
        }
        if (i == arg.size()) {
            cmd.append(slashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            cmd.append(slashes * 2 + 1, L'\\');
        } else {
            cmd.append(slashes, L'\\');
        }
        cmd += arg[i];
    }
    cmd += L'"';
}

namespace {

// The device a component names, "" for none: its part before the first
// '.', blanks at its end dropped, matched ignoring ASCII case.
std::string device_named(const std::string &component) {
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::string upper;
    for (char c : base) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    static const char *const FIXED[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char *d : FIXED)
        if (upper == d) return upper;
    // COM1 to COM9 and LPT1 to LPT9, and with a superscript 1, 2 or 3 (UTF-8 C2 B9, C2 B2, C2 B3).
    if (upper.size() >= 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
        const std::string n = upper.substr(3);
        if ((n.size() == 1 && n[0] >= '1' && n[0] <= '9') || n == "\xC2\xB9" || n == "\xC2\xB2" || n == "\xC2\xB3")
            return upper;
    }
    return "";
}

}  // namespace

std::string windows_name_refusal(const char *path, int *code) {
    if (!path) return "";
    std::string p = path;
    size_t at = 0;
    // After the prefix of a long path, \\?\ or \\?\UNC\, the name is judged
    // as any (Windows would make a file that the usual calls cannot reach);
    // \\.\ names a device on purpose.
    if (p.compare(0, 4, "\\\\.\\") == 0 || p.compare(0, 4, "//./") == 0) return "";
    if (p.compare(0, 8, "\\\\?\\UNC\\") == 0) at = 8;
    else if (p.compare(0, 4, "\\\\?\\") == 0) at = 4;
    // A drive letter's colon.
    if (p.size() >= at + 2 && p[at + 1] == ':' &&
        ((p[at] >= 'A' && p[at] <= 'Z') || (p[at] >= 'a' && p[at] <= 'z')))
        at += 2;
    for (size_t i = at; i < p.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || std::strchr("<>:\"|?*", c)) {
            if (code) *code = MV_ENAME_CHARACTER;
            char why[80];
            if (c < 0x20)
                std::snprintf(why, sizeof why, "the control character 0x%02X is not allowed in a Windows file name", c);
            else
                std::snprintf(why, sizeof why, "'%c' is not allowed in a Windows file name", c);
            return why;
        }
    }
    size_t start = at;
    while (start <= p.size()) {
        size_t end = p.find_first_of("\\/", start);
        if (end == std::string::npos) end = p.size();
        const std::string component = p.substr(start, end - start);
        const std::string device = component == "." || component == ".." ? "" : device_named(component);
        if (!device.empty()) {
            if (code) *code = MV_ENAME_DEVICE;
            return device + (component.find('.') == std::string::npos
                                 ? " is a device name Windows reserves"
                                 : " is a device name Windows reserves, also with an extension");
        }
        start = end + 1;
    }
    return "";
}
