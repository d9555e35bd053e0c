// SPDX-License-Identifier: GPL-3.0-or-later
// The script's text from what it is given, no file and no prompt: snapshots
// and fades byte for byte in both forms, the palettes of each kind, and the
// text-mode rule that every LF goes out as CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_helpers.h"
#include "script/text.h"

namespace {

// The receiver: the bytes in order.
struct collected {
    std::string bytes;
};
void collect(void *user, const char *bytes, size_t n) { static_cast<collected *>(user)->bytes.append(bytes, n); }

std::string snapshot(const Palette &p, const char *comment) {
    collected c;
    script_snapshot_text(p, comment, text_receiver{collect, &c});
    return c.bytes;
}

fade_spec fade_of(const Palette &from, const Palette &to, int steps, const char *comment = "",
                  const char *picture = "test.zq", int channels = 6, bool synchronised = false) {
    return fade_spec{from, to, steps, comment, picture, channels, synchronised};
}

std::string fade(const fade_spec &f) {
    collected c;
    script_fade_text(f, text_receiver{collect, &c});
    return c.bytes;
}

Palette with(std::initializer_list<std::pair<int, PaletteEntry>> entries) {
    Palette p{};
    for (const auto &[k, e] : entries) p[k] = e;
    return p;
}

TEST(ScriptText, SnapshotIsTheCommentLineWhenThereIsOneThenThePalette) {
    const Palette p = with({{0, entry(1, 2, 3)}, {7, entry(20, 0, 0)}, {15, entry(0, 0, 15)}});
    const std::string line = full("213000000000000000000" "0F0" "000000000000000000000" "00F");
    EXPECT_EQ(snapshot(p, ""), line);
    EXPECT_EQ(snapshot(p, nullptr), line);
    EXPECT_EQ(snapshot(p, "hi"), "c:hi;\r\n" + line);
    // A comment of any length goes in whole: the prompt gives at most 80
    // bytes, the text has no bound of its own.
    const std::string long_comment(3000, 'k');
    EXPECT_EQ(snapshot(p, long_comment.c_str()), "c:" + long_comment + ";\r\n" + line);
}

TEST(ScriptText, FadeInBothForms) {
    const Palette to = with({{1, entry(15, 7, 0)}});
    const std::string steps[] = {ZERO48, field({{1, "250"}}), field({{1, "4A0"}}), field({{1, "7F0"}})};
    EXPECT_EQ(fade(fade_of(Palette{}, to, 4, "fade in")),
              plain("fade in", "test.zq", {steps[0], steps[1], steps[2], steps[3]}));
    EXPECT_EQ(fade(fade_of(Palette{}, to, 4, "fade in", "test.zq", 6, true)),
              synced("fade in", "test.zq", {steps[0], steps[1], steps[2], steps[3]}));
    // One step or fewer: the first frame alone.
    for (int n : {1, 0, -9999}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(fade(fade_of(to, Palette{}, n)), plain("", "test.zq", {field({{1, "7F0"}})}));
        EXPECT_EQ(fade(fade_of(to, Palette{}, n, "", "a.zq", 2, true)), synced("", "a.zq", {field({{1, "7F0"}})}, 2));
    }
}

TEST(ScriptText, FramesMoveByTruncationAndCountLevelsAbove15As15) {
    const struct {
        const char *what;
        PaletteEntry from, to;
        int steps;
        std::vector<std::string> entry_0;  // entry 0's digits, green red blue, frame by frame
    } cases[] = {
        {"7 down in three frames", entry(7, 0, 0), entry(0, 0, 0), 3, {"070", "040", "000"}},
        {"up to 15 in four", entry(0, 0, 0), entry(15, 15, 15), 4, {"000", "555", "AAA", "FFF"}},
        {"above 15 counts as 15", entry(20, 0, 200), entry(0, 0, 0), 3, {"0FF", "088", "000"}},
        {"white in: down from 15", entry(15, 15, 15), entry(0, 15, 1), 3, {"FFF", "F88", "F01"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = fade(fade_of(with({{0, c.from}}), with({{0, c.to}}), c.steps, "", "p", 1, true));
        std::vector<std::string> got;
        for (size_t at = 0; (at = text.find("\tFullPalette(", at)) != std::string::npos; at++) got.push_back(text.substr(at + 13, 3));
        EXPECT_EQ(got, c.entry_0);
    }
}

TEST(ScriptText, RestLinesAndBlockChannels) {
    for (int channels : {6, 1, 0, -3, 32767, 40000}) {
        SCOPED_TRACE(channels);
        int rests = channels < 1 ? 1 : channels > 32767 ? 32767 : channels;
        EXPECT_EQ(fade(fade_of(Palette{}, Palette{}, 2, "", "p", channels)), plain("", "p", {ZERO48, ZERO48}, rests));
    }
    EXPECT_EQ(fade(fade_of(Palette{}, Palette{}, 2, "", "p", -3, true)), synced("", "p", {ZERO48, ZERO48}, -3));
}

TEST(ScriptText, CommentAndPictureAsTheyAreEveryLfAsCrLf) {
    // A fade keeps the comment's first 80 bytes; an LF among the bytes (the
    // second byte of a Shift-JIS character may be one) goes out as CR LF,
    // as the text-mode file has always written it, and nothing else changes.
    const std::string c85 = std::string(80, 'a') + "bcdef";
    EXPECT_EQ(fade(fade_of(Palette{}, Palette{}, 2, c85.c_str())), plain(std::string(80, 'a'), "test.zq", {ZERO48, ZERO48}));
    EXPECT_EQ(fade(fade_of(Palette{}, Palette{}, 2, "\x81\n\r\x1a", "\x95\n.zq")),
              plain("\x81\r\n\r\x1a", "\x95\r\n.zq", {ZERO48, ZERO48}));
    EXPECT_EQ(snapshot(Palette{}, "\x81\n"), "c:\x81\r\n;\r\n" + full(ZERO48));

    // A long fade of many channels: every LF has its CR.
    collected c;
    script_fade_text(fade_of(Palette{}, with({{3, entry(15, 15, 15)}}), 999, "x", "p", 32767),
                     text_receiver{collect, &c});
    EXPECT_EQ(count_lines(c.bytes), 2 * 999 + 5);
    size_t lf = 0;
    for (size_t at = 0; (at = c.bytes.find('\n', at)) != std::string::npos; at++, lf++) ASSERT_EQ(c.bytes[at - 1], '\r') << at;
    EXPECT_EQ(lf, 2u * 999 + 5);
}

TEST(ScriptText, EachKindRunsBetweenItsTwoPalettes) {
    const Palette cur = with({{0, entry(15, 7, 0)}}), org = with({{0, entry(1, 1, 1)}});
    Palette black{}, white{};
    for (int e = 0; e < PALETTE_SIZE; e++) white[e] = entry(15, 15, 15);
    const struct {
        int kind;
        Palette from, to;
    } kinds[] = {
        {BLACK_IN, black, cur}, {BLACK_OUT, cur, black}, {WHITE_IN, white, cur},
        {WHITE_OUT, cur, white}, {PALETTE_CHANGE, org, cur},
    };
    char a[PALETTE_FIELD_LEN + 1], b[PALETTE_FIELD_LEN + 1];
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        Palette from, to;
        ASSERT_TRUE(script_fade_palettes(k.kind, cur, org, &from, &to));
        script_palette_field(from, a), script_palette_field(k.from, b);
        EXPECT_STREQ(a, b);
        script_palette_field(to, a), script_palette_field(k.to, b);
        EXPECT_STREQ(a, b);
    }
    // The answers past the kinds, Escape and Backspace at B or W.
    for (int kind : {5, 11, -1, -9999, -9997, -999, -997}) {
        SCOPED_TRACE(kind);
        Palette from = org, to = org;
        EXPECT_FALSE(script_fade_palettes(kind, cur, org, &from, &to));
        script_palette_field(from, a), script_palette_field(org, b);
        EXPECT_STREQ(a, b);
        script_palette_field(to, a);
        EXPECT_STREQ(a, b);
    }
}

}  // namespace
