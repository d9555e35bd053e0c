// SPDX-License-Identifier: GPL-3.0-or-later
// Option lists to settings, read in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/morventa.h"
#include "palette/editor_state.h"
#include "support/core_test.h"

namespace {

// The four editor fields that options can change. Both read() and the case table fill it by
// position, so a reordered member would silently swap the two names or the two numbers.
struct settings {
    std::string zq, out;
    int channels, sync;
};

// Runs one option list through the real reader and copies out what it left in the global editor.
// The editor is reset first, so a field no option touches shows its start value and nothing leaks
// from the case before.
settings read(const std::vector<std::string> &args) {
    editor = editor_state{};
    // argv needs writable strings, so the const arguments are copied. The pointers taken below
    // stay good because store is not resized afterwards.
    std::vector<std::string> store = args;
    std::vector<char *> argv{const_cast<char *>("morventa")};
    for (std::string &a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The count takes in the program name but not the closing null: one argument gives 2.
    app_read_options(static_cast<int>(args.size()) + 1, argv.data());
    return {editor.zq_name, editor.out_name, editor.channel_count, editor.sync_mode};
}

// The name becomes the test's suffix, so it must be unique in the list and hold only letters,
// digits and underscores.
struct option_case {
    const char *name;
    std::vector<std::string> args;
    settings want;
};

class Options : public CoreTestWithParam<option_case> {};

TEST_P(Options, Settings) {
    const option_case &c = GetParam();
    settings got = read(c.args);
    EXPECT_EQ(got.zq, c.want.zq);
    EXPECT_EQ(got.out, c.want.out);
    EXPECT_EQ(got.channels, c.want.channels);
    EXPECT_EQ(got.sync, c.want.sync);
}

// The channel count wraps to a signed 16-bit value: 70000 - 65536 = 4464, and -40000 + 65536 =
// 25536. A bare -m stores an empty name, and the PIC after it is ignored for want of a prefix.
INSTANTIATE_TEST_SUITE_P(
    Lists, Options,
    ::testing::Values(
        option_case{"no_prefix_ignored", {"picture.zq"}, {"test.zq", "test.mml", 6, 0}},
        option_case{"all_dash", {"-mPIC", "-oOUT.MML", "-c8", "-G"}, {"PIC", "OUT.MML", 8, 1}},
        option_case{"all_slash_lower", {"/mPIC", "/oOUT.MML", "/c8", "/g"}, {"PIC", "OUT.MML", 8, 1}},
        option_case{"upper_letters", {"-MPic", "/Oout", "-C3"}, {"Pic", "out", 3, 0}},
        option_case{"name_as_own_argument", {"-m", "PIC"}, {"", "test.mml", 6, 0}},
        option_case{"empty_script_name", {"-o"}, {"test.zq", "", 6, 0}},
        option_case{"later_wins", {"-mA", "-mB", "-c1", "-c2"}, {"B", "test.mml", 2, 0}},
        option_case{"c_alone", {"-c"}, {"test.zq", "test.mml", 0, 0}},
        option_case{"c_stops_at_non_digit", {"-c12x"}, {"test.zq", "test.mml", 12, 0}},
        option_case{"c_minus", {"-c-3"}, {"test.zq", "test.mml", -3, 0}},
        option_case{"c_plus", {"-c+4"}, {"test.zq", "test.mml", 4, 0}},
        option_case{"c_leading_white_space", {"-c \t7"}, {"test.zq", "test.mml", 7, 0}},
        option_case{"c_low_16_bits", {"-c70000"}, {"test.zq", "test.mml", 4464, 0}},
        option_case{"c_low_16_bits_negative", {"-c-40000"}, {"test.zq", "test.mml", 25536, 0}},
        option_case{"c_sign_alone", {"-c-"}, {"test.zq", "test.mml", 0, 0}},
        // The argument is read as its first 150 bytes: the 7 falls off.
        option_case{"argument_cut_at_150", {"-c" + std::string(148, '0') + "7"}, {"test.zq", "test.mml", 0, 0}},
        option_case{"g_with_tail", {"-Gxyz"}, {"test.zq", "test.mml", 6, 1}},
        option_case{"ignored", {"-x", "-", "/", "", " -c5", "x-c5", "\\c5"}, {"test.zq", "test.mml", 6, 0}},
        // A name that fits is kept whole, even one ending in a lead byte.
        option_case{"name_of_79_bytes_whole", {"-m" + std::string(78, 'a') + "\x82"},
                    {std::string(78, 'a') + "\x82", "test.mml", 6, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// A -m or -o name over 79 bytes is refused before anything runs (a cut name
// would be another file's); the first such argument is the one named.
TEST(OverlongNames, TheFirstMOrOOver79BytesIsFound) {
    struct overlong_case {
        std::vector<std::string> args;
        // Index into argv, where 0 is the program name, so 0 can stand for "none found" and the
        // first option is 1.
        int found;
    };
    // One two-byte Shift-JIS character. It shows that the limit counts bytes: 77 + 2 = 79 fits,
    // while 78 + 2 = 80 is refused though it is only 79 characters.
    const std::string PAIR = "\x82\xa0";
    const overlong_case cases[] = {
        {{"-m" + std::string(79, 'a'), "-o" + std::string(77, 'a') + PAIR}, 0},
        {{"-m" + std::string(80, 'a')}, 1},
        {{"-c6", "/O" + std::string(78, 'a') + PAIR}, 2},
        {{"-M" + std::string(200, 'a'), "-o" + std::string(90, 'a')}, 1},
        {{"-mshort", "/o" + std::string(80, 'a')}, 2},
        // Only -m and -o take a name; an argument of another letter may be long.
        {{"-x" + std::string(100, 'a'), "-c" + std::string(100, '1'), std::string(100, 'a')}, 0},
    };
    for (const overlong_case &c : cases) {
        std::vector<std::string> store = c.args;
        std::vector<char *> argv{const_cast<char *>("morventa")};
        for (std::string &a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The size less one leaves out the closing null. The failure message prints the first
        // argument, so each case needs at least one.
        EXPECT_EQ(app_overlong_name_option(static_cast<int>(argv.size()) - 1, argv.data()), c.found) << c.args[0];
    }
}

}  // namespace
