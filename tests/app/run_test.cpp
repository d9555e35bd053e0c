// SPDX-License-Identifier: GPL-3.0-or-later
// The built program run headless from start to end: usage, hidden option,
// graphics error, the teardown's last wait, Ctrl-C and the end of the keys.
#include <gtest/gtest.h>
#include <iconv.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Expected texts are written here in UTF-8 and turned into the program's
// Shift-JIS, so they do not share their bytes with the program's source.
std::string sjis(const std::string &utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string out(utf8.size() * 2 + 1, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t in_left = utf8.size();
    char *o = out.data();
    size_t out_left = out.size();
    size_t rc = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    EXPECT_NE(rc, static_cast<size_t>(-1)) << utf8;
    out.resize(out.size() - out_left);
    return out;
}

std::string crlf(const std::string &s) {
    std::string r;
    for (char c : s) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

const std::string BANNER = "Vek用Palette生成tool Ver2.03" + std::string(27, ' ') + "Present By.Zorvik";
const std::string USAGE_LINE = "MORVENTA.exe -m<*.ZQファイル> -o<生成データファイル> {-c<CH数>} {-G}<CR>";
const std::vector<std::string> EXAMPLE = {
    "例：morventa -mtest.zq -otest.gfl -c6 test.zqを読み込み、パレットファ",
    std::string(35, ' ') + "　イルはtest.gflに出力する",
    "　　　　　　　　　　　　　　　　　　　ＣＨ数は６ＣＨで生成する",
    "　（chのデフォルトは6chです）",
    "  -G をつけると、グラフィックシンクロ用データを生成する。",
    "  　その場合、ＣＨ数の数はシンクロチャンネルとなる",
};
const std::string JOKE_1 = "隠しおぷしょんなんてないって(^-^;;";
const std::string JOKE_2 = "あ、これが隠しおぷしょんか(^-^;;";

std::string usage_bytes() {
    std::string s = "\x1b*\n" + BANNER + "\n\n" + USAGE_LINE + "\n\n";
    for (const std::string &line : EXAMPLE) s += line + "\n";
    return crlf(sjis(s));
}

// The text dump of a screen holding the given rows (1-based), UTF-8.
std::string dump_of(const std::vector<std::pair<int, std::string>> &rows) {
    std::vector<std::string> lines(25);
    for (const auto &[row, s] : rows) lines[row - 1] = s;
    std::string d;
    for (const std::string &l : lines) d += l + "\n";
    return d;
}

std::string usage_dump() {
    std::vector<std::pair<int, std::string>> rows = {{2, BANNER}, {4, USAGE_LINE}};
    for (int i = 0; i < 6; i++) rows.push_back({6 + i, EXAMPLE[i]});
    return dump_of(rows);
}

struct run {
    run_result r;
    std::string dir, dump, log;
};

run run_morventa(const std::vector<std::string> &args, const std::string &keys,
                 const std::vector<std::string> &env = {}) {
    run out;
    out.dir = make_temp_dir("app");
    std::vector<std::string> e = {"MORVENTA_TEXT_DUMP=" + out.dir + "/text.txt",
                                  "MORVENTA_CONSOLE_LOG=" + out.dir + "/console.log"};
    e.insert(e.end(), env.begin(), env.end());
    out.r = run_program(MV_MORVENTA_BIN, args, keys, out.dir, e);
    out.dump = read_file(out.dir + "/text.txt");
    out.log = read_file(out.dir + "/console.log");
    return out;
}

const char STRIP[] = "/@_qzk_@.temp";

struct usage_case {
    const char *name;
    std::vector<std::string> args;
};

class Usage : public ::testing::TestWithParam<usage_case> {};

TEST_P(Usage, ShownOnAClearedScreenStatusZero) {
    run m = run_morventa(GetParam().args, "");
    EXPECT_EQ(m.r.status, 0) << m.r.err;
    EXPECT_EQ(m.log, usage_bytes());
    EXPECT_EQ(m.dump, usage_dump());
    EXPECT_NE(m.r.out.find(BANNER), std::string::npos) << "usage left in the terminal: " << m.r.out;
    EXPECT_FALSE(file_exists(m.dir + STRIP));
}

INSTANTIATE_TEST_SUITE_P(
    Options, Usage,
    ::testing::Values(usage_case{"no_arguments", {}}, usage_case{"question_mark", {"-?"}},
                      usage_case{"h", {"-h"}}, usage_case{"slash_upper_h", {"/H"}},
                      usage_case{"help", {"-help"}}, usage_case{"after_other_options", {"-c9", "-mX", "-?"}},
                      usage_case{"before_hidden_option", {"-?", "-\xb6"}},
                      usage_case{"later_arguments_unread", {"-h", "-G", "/c"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct hidden_case {
    const char *name;
    std::vector<std::string> args;
};

class HiddenOption : public ::testing::TestWithParam<hidden_case> {};

TEST_P(HiddenOption, TwoLinesStatusZero) {
    run m = run_morventa(GetParam().args, "");
    EXPECT_EQ(m.r.status, 0) << m.r.err;
    EXPECT_EQ(m.log, crlf(sjis("\x1b*" + JOKE_1 + "\n" + JOKE_2 + "\n")));
    EXPECT_EQ(m.dump, dump_of({{1, JOKE_1}, {2, JOKE_2}}));
}

INSTANTIATE_TEST_SUITE_P(
    Options, HiddenOption,
    ::testing::Values(hidden_case{"raw_byte_b6", {"-\xb6"}}, hidden_case{"utf8_ka", {"-ｶ"}},
                      hidden_case{"slash_ta_with_tail", {"/ﾀabc"}}, hidden_case{"raw_byte_c0", {"/\xc0"}},
                      hidden_case{"after_options_before_usage", {"-mX", "-\xb6", "-?"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GraphicsStart, FailureShowsTheErrorWaitsForAKeyStatusOne) {
    // With keys and without: the end of input ends the wait as well.
    for (const std::string keys : {"x", ""}) {
        run m = run_morventa({"-?"}, keys, {"MORVENTA_VIDEO=none"});
        EXPECT_EQ(m.r.status, 1) << m.r.err;
        EXPECT_NE(m.r.out.find("Graphics error: Graphics hardware not detected"), std::string::npos) << m.r.out;
        EXPECT_NE(m.r.out.find("Press any key to halt:"), std::string::npos) << m.r.out;
        EXPECT_EQ(m.r.out.find("MORVENTA.exe"), std::string::npos) << "usage shown: " << m.r.out;
        EXPECT_EQ(m.log, "Graphics error: Graphics hardware not detected\r\nPress any key to halt:");
    }
}

// The editor quits on Q; the teardown clears the screen and waits for a key.
TEST(LastWait, IgnoresOtherKeysAndEchoesTheDigit) {
    run m = run_morventa({"picture.zq"}, "QA 7");
    EXPECT_EQ(m.r.status, 0) << m.r.err;
    EXPECT_EQ(m.dump, dump_of({{1, "7"}}));
    ASSERT_GE(m.log.size(), 3u);
    EXPECT_EQ(m.log.substr(m.log.size() - 3), "\x1b*7");
    EXPECT_FALSE(file_exists(m.dir + STRIP)) << "strip file not deleted";
}

TEST(LastWait, EnterEndsItWithNothingEchoed) {
    run m = run_morventa({"-c4"}, "Q\r");
    EXPECT_EQ(m.r.status, 0) << m.r.err;
    EXPECT_EQ(m.dump, dump_of({}));
    ASSERT_GE(m.log.size(), 2u);
    EXPECT_EQ(m.log.substr(m.log.size() - 2), "\x1b*");
}

// The bar moved to the top with U: the teardown puts the top rows back, so
// the picture ends as whole as with the bar left at the bottom.
TEST(Teardown, PutsThePictureRowsBackWhereTheBarWas) {
    auto screenshot = [](const std::string &keys) {
        std::string dir = make_temp_dir("app");
        write_file(dir + "/pic.zq", read_file(MV_SAMPLE_ZQ));
        run_result r = run_program(MV_MORVENTA_BIN, {"-mpic"}, keys, dir, {"MORVENTA_SCREENSHOT=" + dir + "/s.png"});
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(dir + "/s.png");
    };
    std::string bottom = screenshot("Q\r");
    ASSERT_FALSE(bottom.empty());
    EXPECT_EQ(screenshot("UQ\r"), bottom);
    // Ended in a field with the bar at the top: the screenshot does show it.
    EXPECT_NE(screenshot("UM\x03"), bottom);
}

// The screenshot's pixels as RGB bytes, "" when it cannot be read.
std::string screenshot_rgb(const std::string &path) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return "";
    img.format = PNG_FORMAT_RGB;
    std::string rgb(PNG_IMAGE_SIZE(img), '\0');
    bool ok = png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok ? rgb : "";
}

// The bar comes off and the text is cleared before the last wait; colour 0
// turns black only after it. Entry 0 of the picture is made magenta, a
// colour no other entry has, so its pixels tell the two ends apart.
TEST(Teardown, ColourZeroTurnsBlackAfterTheLastWaitOnly) {
    std::string pic = read_file(MV_SAMPLE_ZQ);
    ASSERT_GE(pic.size(), 51u);
    const std::string LEVELS("\x0f\x00\x0f", 3);
    for (int k = 1; k < 16; k++) ASSERT_NE(pic.substr(3 + 3 * k, 3), LEVELS) << "entry " << k;
    pic.replace(3, 3, LEVELS);
    auto shot = [&](const std::string &keys) {
        std::string dir = make_temp_dir("app");
        write_file(dir + "/pic.zq", pic);
        run_result r = run_program(MV_MORVENTA_BIN, {"-mpic"}, keys, dir, {"MORVENTA_SCREENSHOT=" + dir + "/s.png"});
        EXPECT_EQ(r.status, 0) << r.err;
        return screenshot_rgb(dir + "/s.png");
    };
    std::string ended = shot("Q\r"), cut = shot("Q\x03");
    ASSERT_EQ(ended.size(), 640u * 400u * 3u);
    ASSERT_EQ(cut.size(), ended.size());
    const std::string MAGENTA("\xff\x00\xff", 3), BLACK(3, '\0');
    int entry_zero = 0, not_blackened = 0;
    for (size_t i = 0; i < ended.size(); i += 3) {
        std::string a = ended.substr(i, 3), b = cut.substr(i, 3);
        not_blackened += a == MAGENTA;
        if (a != b) {
            // Only the pixels of entry 0 differ: the picture is whole in both.
            ASSERT_EQ(a, BLACK) << "pixel " << i / 3;
            ASSERT_EQ(b, MAGENTA) << "pixel " << i / 3;
            entry_zero++;
        }
    }
    EXPECT_EQ(not_blackened, 0) << "colour 0 not blackened at the end";
    EXPECT_GT(entry_zero, 0) << "Ctrl-C at the last wait must leave colour 0 as it was";
}

TEST(CtrlC, InAFieldEndsAtOnceLeavingTheStripFile) {
    // At the last wait, and in the picture name field of the M command.
    for (const std::string keys : {"Q\x03", "M\x03"}) {
        run m = run_morventa({"picture.zq"}, keys);
        EXPECT_EQ(m.r.status, 0) << m.r.err;
        EXPECT_TRUE(file_exists(m.dir + STRIP)) << "keys " << keys.size() << ": strip file gone";
    }
}

TEST(Keys, EndOfInputEndsWithStatusThree) {
    run m = run_morventa({"picture.zq"}, "");
    EXPECT_EQ(m.r.status, 3);
    EXPECT_NE(m.r.err.find("morventa: key input ended"), std::string::npos) << m.r.err;
    EXPECT_EQ(m.log.find(sjis(USAGE_LINE)), std::string::npos) << "usage shown for an ignored argument";
}

}  // namespace
