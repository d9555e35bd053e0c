// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the script and editor tests: keys, expected script lines, the
// text plane, and children that stop at a wait or drop their privileges.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "console/menu_bar.h"
#include "palette/palette_store.h"
#include "platform/dos/conio.h"
#include "platform/text/sjis.h"
#include "platform/machine/screen.h"
#include "settings/settings.h"
#include "support/core_test.h"
#include "support/test_support.h"

// Keys come from the queue only; an empty queue is the end of the input.
inline void use_headless_keys() {
    setenv("MORVENTA_VIDEO", "headless", 1);
    if (!freopen("/dev/null", "r", stdin)) ADD_FAILURE() << "no /dev/null";
}

// Every key given was taken, and no more: the next key is the sentinel.
inline void expect_keys_used_up() {
    push_keys("\xF7");
    EXPECT_EQ(getch(), 0xF7) << "keys were left over";
}

inline std::string u8s(const char8_t *s) { return reinterpret_cast<const char *>(s); }
inline std::string sjis(const char *utf8) { return utf8_to_sjis(utf8, strlen(utf8)); }
inline std::string sjis(const char8_t *utf8) { return sjis(reinterpret_cast<const char *>(utf8)); }

// Text row r (1-based) of the screen, trailing blanks removed.
inline std::string row_text(int r) {
    std::string s;
    for (int c = 0; c < TEXT_COLS; c++) s += static_cast<char>(pc98.text.cell[r - 1][c].code);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline PaletteEntry entry(int r, int g, int b) {
    return PaletteEntry{static_cast<int16_t>(r), static_cast<int16_t>(g), static_cast<int16_t>(b)};
}

// Script lines as the file holds them.
const std::string CRLF = "\r\n";
const std::string ZERO48(48, '0');
const std::string WHITE48(48, 'F');
const std::string SWITCH1 = "G:GRAPHIC-SWITCH(1);\r\n";

// A palette field: 48 zeros but the entries given as green, red, blue digits.
inline std::string field(const std::map<int, std::string> &entries, char fill = '0') {
    std::string f(48, fill);
    for (const auto &[k, grb] : entries) f.replace(3 * k, 3, grb);
    return f;
}
inline std::string full(const std::string &f) { return "G:FullPalette(" + f + ");\r\n"; }
inline std::string block_frame(const std::string &f) { return "\tFullPalette(" + f + "),\r\n"; }
inline std::string rest(int channels) {
    std::string s = "p:";
    for (int c = 1; c < channels; c++) s += "r,";
    return s + "r;\r\n";
}
inline std::string header(const std::string &comment, const std::string &picture) {
    return "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\r\n"
           "c:" + comment + ";\r\n"
           "G:GRAPHIC-SWITCH(0);\r\n"
           "g:zq(" + picture + ");\r\n";
}
// A transition of the given frame fields in the plain form.
inline std::string plain(const std::string &comment, const std::string &picture,
                         std::initializer_list<std::string> frames, int channels = 6) {
    std::string s = header(comment, picture);
    bool first = true;
    for (const std::string &f : frames) {
        s += full(f);
        if (first) s += SWITCH1;
        s += rest(channels);
        first = false;
    }
    return s;
}
inline std::string synced(const std::string &comment, const std::string &picture,
                          std::initializer_list<std::string> frames, int channels = 6) {
    std::string s = header(comment, picture) + SWITCH1 + "G:{" + std::to_string(channels) + ",\r\n";
    for (const std::string &f : frames) s += block_frame(f);
    return s + "};\r\n\r\n";
}

inline int count_lines(const std::string &s) {
    int n = 0;
    for (size_t p = 0; (p = s.find("\r\n", p)) != std::string::npos; p += 2) n++;
    return n;
}

// Runs body in a child whose key input ends after the queued keys. When the
// program ends there (a wait for a key found no key), check looks at the
// screen as the wait left it; the child's status is 0 when check held, 1 when
// it did not, 2 when body returned without waiting.
inline int run_to_wait(const std::function<void()> &body, const std::function<bool()> &check,
                       const std::function<void()> &setup = {}) {
    static std::function<bool()> pending;
    return run_child([&] {
               if (setup) setup();
               pending = check;
               atexit([] { _exit(pending() ? 0 : 1); });
               body();
               _exit(2);
           })
        .status;
}

// Root ignores file modes: a child that tests them becomes the user nobody.
inline void drop_privileges() {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
}

// Runs body in a child without privileges; status 0 when body returned true.
inline int run_as_nobody(const std::function<bool()> &body) {
    child_spec spec;
    spec.body = [&] { _exit(body() ? 0 : 1); };
    spec.as_nobody = true;
    return run_child(spec).status;
}
