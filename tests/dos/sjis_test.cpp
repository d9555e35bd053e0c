// SPDX-License-Identifier: GPL-3.0-or-later
// Shift-JIS and UTF-8 at the host boundary: conversions, arguments, names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/start.h"
#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"
#include "support/test_support.h"

namespace {

std::string to_sjis(const std::string &u) { return utf8_to_sjis(u.data(), u.size()); }
std::string to_utf8(const std::string &s) { return sjis_to_utf8(s.data(), s.size()); }

TEST(SjisConversion, BothDirections) {
    struct pair_case {
        const char *utf8, *sjis;
    };
    const pair_case round_trip[] = {
        {"\xE3\x81\x82", "\x82\xA0"},                    // あ
        {"\xEF\xBD\xB6", "\xB6"},                        // ｶ
        {"\xE8\xA1\xA8", "\x95\x5C"},                    // 表: trail byte 0x5C
        {"a\\b~", "a\\b~"},                              // ASCII as it is
        {"\xE3\x80\x80-\xEF\xBC\x9F", "\x81\x40-\x81\x48"},  // full-width blank, ？
    };
    for (const pair_case &c : round_trip) {
        EXPECT_EQ(to_sjis(c.utf8), c.sjis) << c.utf8;
        EXPECT_EQ(to_utf8(c.sjis), c.utf8) << c.utf8;
    }
}

TEST(SjisConversion, WhatDoesNotConvert) {
    EXPECT_EQ(to_sjis("x\xE2\x82\xAC" "y"), "x\xE2\x82\xAC" "y");  // € has no code: its bytes pass
    EXPECT_EQ(to_sjis("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");    // neither has an emoji
    EXPECT_EQ(to_sjis("a\xFF\xC3(b"), "a\xFF\xC3(b");           // not UTF-8: bytes pass
    EXPECT_EQ(to_sjis("\xC0\xAF\xED\xA0\x80"), "\xC0\xAF\xED\xA0\x80");  // overlong, surrogate
    EXPECT_EQ(to_sjis("\xE3\x81"), "\xE3\x81");                 // cut short
    EXPECT_EQ(to_sjis(std::string("\0z", 2)), std::string("\0z", 2));

    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(to_utf8("\x80" "a"), fffd + "a");
    EXPECT_EQ(to_utf8("\x85\x40"), fffd);        // unassigned pair: one character
    EXPECT_EQ(to_utf8("a\x82"), "a" + fffd);     // lead byte at the end
    EXPECT_EQ(to_utf8("\x82\x0D"), fffd + "\r");  // lead byte before a control
    EXPECT_EQ(sjis_to_host("\x80" "a\x82\xA0", 4), "\x80" "a\xE3\x81\x82");  // raw for the host
}

TEST(SjisConversion, OneCharacter) {
    struct one_case {
        uint32_t cp;
        int count;
        uint8_t b0, b1;
    };
    const one_case cases[] = {
        {0x3042, 2, 0x82, 0xA0}, {0xFF76, 1, 0xB6, 0}, {'A', 1, 'A', 0}, {0x8868, 2, 0x95, 0x5C},
        {0x20AC, 0, 0, 0},       {0xD800, 0, 0, 0},    {0x110000, 0, 0, 0},
    };
    for (const one_case &c : cases) {
        uint8_t out[2] = {0, 0};
        int n = unicode_to_sjis(c.cp, out);
        EXPECT_EQ(n, c.count) << std::hex << c.cp;
        if (n >= 1) {
            EXPECT_EQ(out[0], c.b0) << std::hex << c.cp;
        }
        if (n == 2) {
            EXPECT_EQ(out[1], c.b1) << std::hex << c.cp;
        }
    }
}

// The byte classes at their edges: the console's lead set (0x80..0xA0,
// 0xE0..0xFF) against CP932's lead and trail sets that names are scanned with.
TEST(SjisBytes, ClassesAtTheirEdges) {
    struct byte_case {
        uint8_t b;
        bool lead, name_lead, trail;
    };
    const byte_case cases[] = {
        {0x1F, false, false, false}, {0x3F, false, false, false}, {0x40, false, false, true},
        {0x5C, false, false, true},  {0x7E, false, false, true},  {0x7F, false, false, false},
        {0x80, true, false, true},   {0x81, true, true, true},    {0x9F, true, true, true},
        {0xA0, true, false, true},   {0xA1, false, false, true},  {0xDF, false, false, true},
        {0xE0, true, true, true},    {0xFC, true, true, true},    {0xFD, true, false, false},
        {0xFF, true, false, false},
    };
    for (const byte_case &c : cases) {
        EXPECT_EQ(sjis_lead(c.b), c.lead) << std::hex << int(c.b);
        EXPECT_EQ(sjis_name_lead(c.b), c.name_lead) << std::hex << int(c.b);
        EXPECT_EQ(sjis_trail(c.b), c.trail) << std::hex << int(c.b);
    }
}

// Every scalar value encodes and decodes back with the same length; what is
// not UTF-8 decodes as nothing, and the decoder never reads past n.
TEST(SjisBytes, Utf8OneCharacter) {
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        char buf[4];
        int n = utf8_encode(cp, buf);
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            ASSERT_EQ(n, 0) << std::hex << cp;
            continue;
        }
        ASSERT_EQ(n, cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4) << std::hex << cp;
        uint32_t back = 0xFFFFFFFF;
        ASSERT_EQ(utf8_decode_one(buf, static_cast<size_t>(n), &back), static_cast<size_t>(n)) << std::hex << cp;
        ASSERT_EQ(back, cp);
        if (n > 1) {
            ASSERT_EQ(utf8_decode_one(buf, static_cast<size_t>(n - 1), &back), 0u) << "cut short";
        }
    }
    char buf[4];
    EXPECT_EQ(utf8_encode(0x110000, buf), 0);
    const char *not_utf8[] = {"\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80",
                              "\xF0\x80\x80\xAF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xC3(", "\xE3\x81" "a"};
    for (const char *s : not_utf8) {
        uint32_t cp = 7;
        EXPECT_EQ(utf8_decode_one(s, strlen(s), &cp), 0u) << s;
        EXPECT_EQ(cp, 7u) << "untouched";
    }
    uint32_t cp = 0;
    EXPECT_EQ(utf8_decode_one("a", 0, &cp), 0u);
    EXPECT_EQ(utf8_decode_one("\xE3\x81\x82z", 4, &cp), 3u);  // one character only
    EXPECT_EQ(cp, 0x3042u);
}

TEST(PlatformArgs, HostArgumentsBecomeShiftJis) {
    char a0[] = "morventa", a1[] = "-m\xE3\x81\x82.zq", a2[] = "\xFF-o", a3[] = "";
    char *argv[] = {a0, a1, a2, a3, nullptr};
    char **out = dos_args(4, argv);
    EXPECT_STREQ(out[0], "morventa");
    EXPECT_STREQ(out[1], "-m\x82\xA0.zq");
    EXPECT_STREQ(out[2], "\xFF-o");
    EXPECT_STREQ(out[3], "");
    EXPECT_EQ(out[4], nullptr);
    EXPECT_STREQ(a1, "-m\xE3\x81\x82.zq");  // the host's strings are left alone
}

// Runs in a fresh folder, back to the old current directory afterwards.
class HostPath : public ::testing::Test {
protected:
    std::string dir = make_temp_dir("names");
    char old_cwd[PATH_MAX];
    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_cwd), 0);
        std::filesystem::remove_all(dir);
    }
    // the absolute folder as DOS writes it, with a drive
    std::string dos_dir() const {
        std::string d = "C:" + dir;
        for (char &c : d)
            if (c == '/') c = '\\';
        return d;
    }
};

TEST_F(HostPath, MatchesEachComponentIgnoringCase) {
    mkdir("Pics", 0755);
    write_file("Pics/Sample.ZQ", "x");
    write_file("a.txt", "lower");
    write_file("A.TXT", "upper");
    struct name_case {
        std::string dos, host;
    };
    const name_case cases[] = {
        {"PICS\\SAMPLE.zq", "Pics/Sample.ZQ"},
        {"pics/sample.zq", "Pics/Sample.ZQ"},
        {"C:PICS\\SAMPLE.ZQ", "Pics/Sample.ZQ"},  // the drive means nothing here
        {dos_dir() + "\\pics\\SAMPLE.ZQ", dir + "/Pics/Sample.ZQ"},
        {"PICS\\New.mml", "Pics/New.mml"},         // a new file: the name as given
        {"NoDir\\SAMPLE.ZQ", "NoDir/SAMPLE.ZQ"},
        {"a.txt", "a.txt"},                        // the exact name first
        {"A.TXT", "A.TXT"},
        {"a.TXT", "A.TXT"},                        // several: the first in byte order
        {"", ""},
    };
    for (const name_case &c : cases) EXPECT_EQ(dos_host_path(c.dos.c_str()), c.host) << c.dos;
}

TEST_F(HostPath, DoubleByteNamesReachTheHostAsUtf8) {
    write_file("\xE8\xA1\xA8.zq", "x");  // 表.zq
    mkdir("\xE3\x81\x82", 0755);          // あ
    EXPECT_EQ(dos_host_path("\x95\x5C.zq"), "\xE8\xA1\xA8.zq");
    EXPECT_EQ(dos_host_path("\x95\x5C.ZQ"), "\xE8\xA1\xA8.zq");
    EXPECT_EQ(dos_host_path("\x82\xA0\\\x95\x5C"), "\xE3\x81\x82/\xE8\xA1\xA8");
    EXPECT_EQ(dos_host_path("\x80x\\y"), "\x80x/y");  // undecodable bytes pass as they are
}

const std::string WAVE_DASH = "\xE3\x80\x9C";       // U+301C, Shift-JIS 0x8160
const std::string FULLWIDTH_TILDE = "\xEF\xBD\x9E";  // U+FF5E, also 0x8160, and what 0x8160 decodes to

// A name given on the command line reaches the disk as typed, also after
// the program cut it or rebuilt it from its parts; names that differ only in
// characters with no Shift-JIS code stay two names.
TEST_F(HostPath, NamesFromArgumentsReachTheDiskAsTyped) {
    const std::string euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    std::string host_args[] = {"morventa", "-oa" + WAVE_DASH + ".mml", "-ob" + euro + ".mml", "-ob" + smile + ".mml",
                               "-mC:\\pics\\" + WAVE_DASH + "longer name.pic", "-mabcdef" + smile + ".pic"};
    char *argv[7];
    for (int i = 0; i < 6; i++) argv[i] = host_args[i].data();
    argv[6] = nullptr;
    char **out = dos_args(6, argv);
    EXPECT_STREQ(out[1], "-oa\x81\x60.mml");
    EXPECT_STREQ(out[2], ("-ob" + euro + ".mml").c_str());

    EXPECT_EQ(dos_host_path(out[1] + 2), "a" + WAVE_DASH + ".mml");
    EXPECT_EQ(dos_host_path(out[2] + 2), "b" + euro + ".mml");
    EXPECT_EQ(dos_host_path(out[3] + 2), "b" + smile + ".mml");
    // The picture load's rebuilt name: the name part cut to 8 bytes, ".zq".
    char part[MAXFILE];
    fnsplit(out[4] + 2, nullptr, nullptr, part, nullptr);
    EXPECT_EQ(dos_host_path((std::string(part) + ".zq").c_str()), WAVE_DASH + "longer.zq");
    // Cut inside a character that passed as its bytes: the bytes it keeps,
    // at the end of the name or before the ".zq" of a rebuilt one.
    EXPECT_EQ(dos_host_path(std::string(out[3] + 2, 3).c_str()), "b\xF0\x9F");
    fnsplit(out[5] + 2, nullptr, nullptr, part, nullptr);
    EXPECT_EQ(dos_host_path((std::string(part) + ".zq").c_str()), "abcdef\xF0\x9F.zq");
    // A typed name that only starts like such a character is decoded as it is.
    EXPECT_EQ(dos_host_path("\xF0\x40"), sjis_to_host("\xF0\x40", 2));

    for (int i = 1; i <= 3; i++) {
        dos_file *f = dos_fopen(out[i] + 2, "w+xt");
        ASSERT_NE(f, nullptr) << i;
        dos_fputs(out[i], f);
        dos_fclose(f);
    }
    EXPECT_EQ(read_file("a" + WAVE_DASH + ".mml"), "-oa\x81\x60.mml");
    EXPECT_FALSE(file_exists("a" + FULLWIDTH_TILDE + ".mml"));
    EXPECT_EQ(read_file("b" + euro + ".mml"), out[2]);
    EXPECT_EQ(read_file("b" + smile + ".mml"), out[3]);
    EXPECT_FALSE(file_exists("b?.mml"));
}

// An existing entry whose name converts to the same Shift-JIS bytes is the
// file a name means, after the exact name and the other-case one.
TEST_F(HostPath, AnEntryWithTheSameShiftJisBytesIsFound) {
    const std::string bar = "\xE2\x80\x96";       // U+2016; 0x8161, which decodes to U+2225
    const std::string parallel = "\xE2\x88\xA5";  // U+2225
    write_file("x" + bar + ".mml", "old");
    mkdir(("d" + bar).c_str(), 0755);
    write_file("d" + bar + "/In.Rgb", "in");
    EXPECT_EQ(dos_host_path("x\x81\x61.mml"), "x" + bar + ".mml");
    EXPECT_EQ(dos_host_path("X\x81\x61.MML"), "x" + bar + ".mml");
    EXPECT_EQ(dos_host_path("C:D\x81\x61\\IN.RGB"), "d" + bar + "/In.Rgb");
    EXPECT_TRUE(dos_exists("x\x81\x61.mml"));
    dos_file *f = dos_fopen("x\x81\x61.mml", "rt+");
    ASSERT_NE(f, nullptr);
    dos_fseek(f, 0, SEEK_END);
    dos_fputs("er", f);
    dos_fclose(f);
    EXPECT_EQ(read_file("x" + bar + ".mml"), "older");
    EXPECT_FALSE(file_exists("x" + parallel + ".mml"));

    write_file("x" + parallel + ".mml", "exact");  // both there: the exact spelling wins
    EXPECT_EQ(dos_host_path("x\x81\x61.mml"), "x" + parallel + ".mml");
    // Trail bytes are never folded: ア (0x8341) is not ヂ (0x8361).
    write_file("\xE3\x82\xA2", "a");
    EXPECT_EQ(dos_host_path("\x83\x61"), "\xE3\x83\x82");
}

TEST_F(HostPath, FileServicesUseDosNames) {
    mkdir("Sub", 0755);
    write_file("Sub/Old.Mml", "abc");
    EXPECT_TRUE(dos_exists("SUB\\OLD.MML"));
    EXPECT_FALSE(dos_exists("SUB"));  // a directory is no file
    EXPECT_FALSE(dos_exists("SUB\\NONE"));
    dos_file *f = dos_fopen("sub\\old.mml", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fgetc(f), 'a');
    dos_fclose(f);
    f = dos_fopen("SUB\\\x95\x5C.MML", "wt");
    ASSERT_NE(f, nullptr);
    dos_fclose(f);
    EXPECT_TRUE(file_exists("Sub/\xE8\xA1\xA8.MML"));
    EXPECT_EQ(dos_unlink("SUB\\OLD.MML"), 0);
    EXPECT_FALSE(file_exists("Sub/Old.Mml"));
    EXPECT_EQ(dos_unlink("SUB\\OLD.MML"), -1);
}

}  // namespace
