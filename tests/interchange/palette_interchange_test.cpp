// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv --palette: every palette format read from small fixtures (and its
// refusals), round trips between every pair of formats, the precision
// report, the 16-entry limit, and the palette written into a picture in
// place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "picture/palette_formats.h"
#include "support/test_support.h"
#include "zq/zqconv_support.h"

namespace {

// Runs with dir as the working directory, so the tests pass bare file names and the messages they
// compare quote those names, as in "zqconv: padded.pal: ...".
run_result zqconv(const std::string &dir, const std::vector<std::string> &args) {
    return run_program(MV_ZQCONV_BIN, args, "", dir);
}

// The 48 level bytes of an RGB palette file with entries (r, g, b).
std::string rgb_file(const std::vector<std::array<int, 3>> &entries) {
    // The string starts as 48 zero bytes, so entries the caller leaves out are black. Entry k
    // fills bytes 3k to 3k + 2, and the k < 16 bound keeps a longer list from writing past the
    // end.
    std::string s(48, '\0');
    for (size_t k = 0; k < entries.size() && k < 16; k++)
        for (int c = 0; c < 3; c++) s[3 * k + c] = static_cast<char>(entries[k][c]);
    return s;
}

// A palette using every level in every channel.
std::string full_palette() {
    // Red climbs from 0 to 15 and blue falls from 15 to 0. Green steps by 7, which has no factor
    // in common with 16, so it too meets each level once. Entry 1 is (1, 7, 14) and entry 3 is (3,
    // 5, 12). The three channels differ, so a reader or writer that swaps two of them is caught.
    std::vector<std::array<int, 3>> e;
    for (int k = 0; k < 16; k++) e.push_back({k, (k * 7) % 16, 15 - k});
    return rgb_file(e);
}

class PaletteInterchange : public ::testing::Test {};  // runs zqconv only: no in-process state

// Each row is checked twice: the program converts the file to out.rgb, and palette_parse reads the
// same bytes in this process to give its code.
TEST_F(PaletteInterchange, EachFormatReadsItsFixturesAndRefusesBadOnes) {
    std::string dir = make_temp_dir("pal-read");
    struct fixture {
        const char *name;
        std::string bytes;
        std::string want_rgb;  // the 48 bytes of the .rgb it converts to; empty: refused
        const char *says;      // in the refusal, or in the report on standard output
        const char *code = "ok";  // the reader's code
    };
    // The levels most of the good fixtures must give. The 8-bit forms hold 17 times a level: 15,
    // 14, 13 are 255 238 221 or ffeedd, and 1, 2, 3 are 17 34 51 or 112233.
    const std::string three = rgb_file({{0, 0, 0}, {15, 14, 13}, {1, 2, 3}});
    // The length 5 is needed because the literal holds NUL bytes, and without it the string would
    // end after its first byte.
    std::string zq = "ZQ\x1a" + three + std::string("\x01\x00\x01\x00\x00", 5);
    // Script lines hold green, red, blue: EFD is level 14 of green, 15 of red, 13 of blue. Nine
    // digits and 39 zeros make the 48 a full line needs. hi.rgb has level 32 throughout and must
    // give 15, where masking to four bits would give 0. In off.hex, f6 is 246 and goes to 238, 8
    // away; levels lie 17 apart, so no 8-bit value is further than 8 from one.
    const fixture cases[] = {
        {"a.rgb", three, three, ""},
        {"a.zq", zq, three, ""},
        {"short.zq", "ZQ\x1a" + three.substr(0, 20), "", "before the end of its palette block", "zq-cut-short"},
        {"short.rgb", three.substr(0, 47), "", "48 bytes long; this one has 47", "rgb-length"},
        {"long.rgb", three + "x", "", "this one has 49", "rgb-length"},
        {"hi.rgb", std::string(48, '\x20'), std::string(48, '\x0f'), "levels above 15"},
        {"a.gpl", "GIMP Palette\nName: Three\nColumns: 3\n#\n  0   0   0\tBlack\n255 238 221 Light\n 17  34  51\n",
         three, ""},
        {"crlf.gpl", "\xEF\xBB\xBFGIMP Palette\r\n# made elsewhere\r\n\r\n0 0 0\r\n255 238 221\r\n17 34 51\r\n", three, ""},
        {"head.gpl", "GIMP palette\n0 0 0\n", "", "\"GIMP Palette\"", "gpl-head"},
        {"big.gpl", "GIMP Palette\n0 0 256\n", "", "line 2 is not a colour", "gpl-colour"},
        {"two.gpl", "GIMP Palette\n0 0\n", "", "line 2 is not a colour", "gpl-colour"},
        {"none.gpl", "GIMP Palette\nName: empty\n", "", "holds no colours", "no-colours"},
        {"a.pal", "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 238 221\r\n17 34 51\r\n", three, ""},
        {"short.pal", "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 238 221\r\n17 34 51\r\n", "", "after 3 of its 4", "pal-cut-short"},
        {"more.pal", "JASC-PAL\n0100\n1\n0 0 0\n1 1 1\n", "", "follows the last of its 1", "pal-extra-line"},
        {"riff.pal", std::string("RIFF\x10\0\0\0PAL data", 16), "", "RIFF", "pal-riff"},
        {"version.pal", "JASC-PAL\n0200\n1\n0 0 0\n", "", "version 0100", "pal-version"},
        // Today's pixel editors: alpha after each colour.
        {"rgba.gpl", "GIMP Palette\nName: Three\nColumns: 3\nChannels: RGBA\n#\n0 0 0 255 Black\n255 238 221 255\n17 34 51 255 x\n",
         three, ""},
        {"rgb.gpl", "GIMP Palette\nChannels: RGB\n0 0 0\n255 238 221\n17 34 51\n", three, ""},
        {"rgba3.gpl", "GIMP Palette\nChannels: RGBA\n0 0 0 255\n255 238 221\n", "", "line 4 is not a colour (red, green, blue and alpha", "gpl-rgba-colour"},
        {"cmyk.gpl", "GIMP Palette\nChannels: CMYK\n0 0 0 0\n", "", "line 2 names channels other than RGB or RGBA", "gpl-channels"},
        {"alpha.pal", "JASC-PAL\r\n0100\r\n3\r\n0 0 0 255\r\n255 238 221 255\r\n17 34 51\r\n", three, ""},
        {"five.pal", "JASC-PAL\r\n0100\r\n1\r\n0 0 0 255 255\r\n", "", "line 4 is not a colour", "pal-colour"},
        {"a.hex", "000000\nffeedd\n#112233\n\n", three, ""},
        {"bad.hex", "000000\nffeed\n", "", "line 2 is not a colour RRGGBB", "hex-colour"},
        {"alpha.hex", "000000ff\n", "", "line 1 is not a colour", "hex-colour"},
        {"a.txt", "G:FullPalette(000EFD213" + std::string(39, '0') + ");\r\n", three, ""},
        {"lower.txt", " G:FullPalette(000efd213" + std::string(39, '0') + ");", three, ""},
        {"cut.txt", "G:FullPalette(000EFD213);\r\n", "", "not one script full-palette line", "txt-line"},
        {"digit.txt", "G:FullPalette(000EFD21G" + std::string(39, '0') + ");", "", "not one script full-palette line", "txt-line"},
        {"two.txt", "c:x;\r\nG:FullPalette(000EFD213" + std::string(39, '0') + ");\r\n", "",
         "not one script full-palette line", "txt-line"},
        // 8-bit colours off the grid: moved to the nearest level, and said.
        {"off.hex", "000000\nfff6e5\n0a2239\n", three, "2 of 3 entries moved to the nearest 4-bit level, by at most 8 of 255"},
    };
    for (const fixture &f : cases) {
        SCOPED_TRACE(f.name);
        write_file(dir + "/" + f.name, f.bytes);
        // All rows share out.rgb. Left from an earlier row, it would fail a refusal's check that
        // nothing was written, or let a conversion that wrote nothing pass.
        unlink((dir + "/out.rgb").c_str());
        run_result r = zqconv(dir, {"--palette", f.name, "out.rgb"});
        palette_read read;
        std::string why;
        // Starts as OK, which is the "ok" that rows without a code of their own expect.
        palette_parse_code code = PALETTE_PARSE_OK;
        // The program's output carries only the message, so the code is taken from the parser
        // itself, with the format chosen by the name's ending.
        palette_parse(palette_format_of_name(f.name), reinterpret_cast<const uint8_t *>(f.bytes.data()), f.bytes.size(),
                      &read, &why, &code);
        EXPECT_STREQ(palette_parse_code_name(code), f.code);
        // An empty want_rgb marks a refusal: one line on standard error holding the row's text,
        // and no output file.
        if (f.want_rgb.empty()) {
            EXPECT_TRUE(one_line_refusal(r)) << r.status << " " << r.err;
            EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
            EXPECT_FALSE(file_exists(dir + "/out.rgb"));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(read_file(dir + "/out.rgb") == f.want_rgb);
        // On success the text is looked for on standard output, and an empty one asks for nothing.
        if (*f.says) {
            EXPECT_NE(r.out.find(f.says), std::string::npos) << r.out;
        }
        // These inputs hold levels already, so no rounding may be reported. The size test also
        // takes in hi.rgb, whose lowered levels must be told in other words than "moved".
        if (f.bytes.size() == 48 || f.name == std::string("a.zq")) {
            EXPECT_EQ(r.out.find("moved"), std::string::npos);
        }
    }
    // A missing input, and a folder.
    EXPECT_TRUE(one_line_refusal(zqconv(dir, {"--palette", "missing.gpl", "out.rgb"})));
    mkdir((dir + "/folder.gpl").c_str(), 0755);
    EXPECT_TRUE(one_line_refusal(zqconv(dir, {"--palette", "folder.gpl", "out.rgb"})));
}

// For each pair the palette goes from base.rgb to format a, on to format b and back to .rgb, and
// must come out byte for byte as it began.
TEST_F(PaletteInterchange, EveryPairOfFormatsRoundTripsExactly) {
    std::string dir = make_temp_dir("pal-pairs");
    const std::string base = full_palette();
    write_file(dir + "/base.rgb", base);
    std::vector<std::string> formats;  // every row of the table, by its word
    // The word serves as the file ending too, so a row added to the table is tested here without
    // further change.
    for (int i = 0; i < PALETTE_FORMAT_COUNT; i++) formats.push_back(PALETTE_FORMATS[i].word);
    auto target = [&](const std::string &name) {
        // A palette goes into an existing picture.
        if (name.size() > 3 && name.substr(name.size() - 3) == ".zq") write_file(dir + "/" + name, read_file(MV_SAMPLE_ZQ));
    };
    for (const std::string &a : formats) {
        std::string first = "first." + a;
        target(first);
        // Stops the whole test on failure, since each conversion in the inner loop reads this
        // file.
        ASSERT_EQ(zqconv(dir, {"--palette", "base.rgb", first}).status, 0) << a;
        for (const std::string &b : formats) {
            SCOPED_TRACE(a + " to " + b);
            std::string second = "second_" + a + "." + b;
            target(second);
            run_result r = zqconv(dir, {"--palette", first, second});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "") << "nothing moved, nothing to say";
            // back.rgb is reused by every pair, and an old one would already equal base.
            unlink((dir + "/back.rgb").c_str());
            ASSERT_EQ(zqconv(dir, {"--palette", second, "back.rgb"}).status, 0);
            EXPECT_TRUE(read_file(dir + "/back.rgb") == base);
        }
    }
    // The text forms as a user sees them.
    EXPECT_EQ(read_file(dir + "/first.hex").substr(0, 14), "0000ff\n1177ee\n");
    // rfind with position 0 can match only at the start, so a result of 0 means the file begins
    // with this text.
    EXPECT_EQ(read_file(dir + "/first.pal").rfind("JASC-PAL\r\n0100\r\n16\r\n0 0 255\r\n17 119 238\r\n", 0), 0u);
    EXPECT_EQ(read_file(dir + "/first.gpl").rfind("GIMP Palette\nName: base\nColumns: 16\n#\n  0   0 255\tIndex 0\n", 0), 0u);
    EXPECT_EQ(read_file(dir + "/first.txt"), "G:FullPalette(00F71EE2D53CC4B35AA69178887F966A5DB44C3BD22E19F0);\r\n")
        << "green, red, blue per entry; 64 characters and CR LF";
    // --from and --to stand for the endings.
    write_file(dir + "/colours.list", "ff0000\n00ff00\n");
    // Neither .list nor .out names a format, so the conversion depends on the two options.
    run_result r = zqconv(dir, {"--palette", "--from=hex", "--to=gpl", "colours.list", "colours.out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir + "/colours.out").find("255   0   0"), std::string::npos);
}

TEST_F(PaletteInterchange, MoreThanSixteenEntriesAreRefusedUnlessTheFirstSixteenAreAsked) {
    std::string dir = make_temp_dir("pal-17");
    std::string hex;
    for (int k = 0; k < 20; k++) {
        char line[8];
        // Red is 17 times the level, 00 to ff over the first 16 lines, then 00 to 33 again for the
        // last four. Six digits, the newline and the closing NUL fill the 8 bytes exactly.
        std::snprintf(line, sizeof line, "%02x0000\n", 17 * (k % 16));
        hex += line;
    }
    write_file(dir + "/twenty.hex", hex);
    run_result r = zqconv(dir, {"--palette", "twenty.hex", "out.rgb"});
    EXPECT_TRUE(one_line_refusal(r)) << r.err;
    EXPECT_NE(r.err.find("20 colours"), std::string::npos);
    EXPECT_NE(r.err.find("--first-16"), std::string::npos);
    EXPECT_FALSE(file_exists(dir + "/out.rgb"));
    r = zqconv(dir, {"--palette", "--first-16", "twenty.hex", "out.rgb"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("first 16"), std::string::npos);
    std::string rgb = read_file(dir + "/out.rgb");
    ASSERT_EQ(rgb.size(), 48u);
    // Byte 45 is the red of entry 15, whose ff is level 15, so the sixteenth colour was kept.
    EXPECT_EQ(rgb[45], 15);
    // Fewer than 16 into a 16-entry format: the rest black, and said.
    write_file(dir + "/two.hex", "ffffff\nffffff\n");
    r = zqconv(dir, {"--palette", "two.hex", "two.rgb"});
    ASSERT_EQ(r.status, 0);
    // Two white entries are 6 bytes of level 15, and the 14 missing ones are 42 zero bytes.
    EXPECT_EQ(read_file(dir + "/two.rgb"), std::string(6, '\x0f') + std::string(42, '\0'));
    EXPECT_NE(r.out.find("entries 2 to 15 are black"), std::string::npos) << r.out;
    // Lines are 7 bytes long, so this cuts after the fifteenth. With a single entry missing the
    // message takes its singular form.
    write_file(dir + "/fifteen.hex", hex.substr(0, 15 * 7));
    r = zqconv(dir, {"--palette", "fifteen.hex", "fifteen.rgb"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("15 entries; entry 15 is black\n"), std::string::npos) << r.out;
}

TEST_F(PaletteInterchange, PaddingAndAlphaFromPixelEditorsAreDroppedAndSaid) {
    std::string dir = make_temp_dir("pal-editors");
    // 16 colours padded out to 256 with black, as editors export them.
    auto pal_of = [](int count, int real, const char *pad) {
        // The first real entries have red 17 times k modulo 16 and blue 255, and the rest repeat
        // pad.
        std::string s = "JASC-PAL\r\n0100\r\n" + std::to_string(count) + "\r\n";
        for (int k = 0; k < count; k++)
            s += k < real ? std::to_string(17 * (k % 16)) + " 0 255\r\n" : std::string(pad) + "\r\n";
        return s;
    };
    write_file(dir + "/padded.pal", pal_of(256, 16, "0 0 0"));
    run_result r = zqconv(dir, {"--palette", "padded.pal", "out.rgb"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zqconv: padded.pal: entries 16 to 255 are all 0 0 0, taken as padding and dropped\n");
    std::string rgb = read_file(dir + "/out.rgb");
    ASSERT_EQ(rgb.size(), 48u);
    EXPECT_EQ(rgb[45], 15);
    EXPECT_EQ(rgb[47], 15);
    // Padding of another colour, in a list of 32, with alpha: the same.
    write_file(dir + "/grey.pal", pal_of(32, 16, "85 85 85 255"));
    // The output is a .gpl, so dropping the padding does not depend on writing a 16-entry format.
    r = zqconv(dir, {"--palette", "grey.pal", "grey.gpl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("entries 16 to 31 are all 85 85 85"), std::string::npos) << r.err;
    // Not padding: a 17th colour of its own, or entries past the 16th that differ.
    for (const std::string &bytes : {pal_of(17, 16, "0 0 0"), pal_of(256, 17, "0 0 0")}) {
        write_file(dir + "/more.pal", bytes);
        r = zqconv(dir, {"--palette", "more.pal", "more.rgb"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("a palette holds at most 16 (--first-16 takes the first 16)"), std::string::npos) << r.err;
    }
    // Alpha below 255 is dropped, and said.
    write_file(dir + "/see.gpl", "GIMP Palette\nChannels: RGBA\n255 0 0 255\n0 255 0 128\n0 0 255 0\n");
    r = zqconv(dir, {"--palette", "see.gpl", "see.hex"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Alphas are 255, 128 and 0, so two of the three count. The colours are kept unblended: even
    // the fully clear blue comes out as 0000ff.
    EXPECT_EQ(r.err, "zqconv: see.gpl: alpha dropped (2 of its 3 colours are not fully opaque)\n");
    EXPECT_EQ(read_file(dir + "/see.hex"), "ff0000\n00ff00\n0000ff\n");
}

TEST_F(PaletteInterchange, APaletteGoesIntoAPictureInPlaceChangingBytes3To50Only) {
    std::string dir = make_temp_dir("pal-into");
    const std::string pal = full_palette();
    write_file(dir + "/p.rgb", pal);
    const std::string sample = read_file(MV_SAMPLE_ZQ);
    write_file(dir + "/pic.zq", sample);
    // A mode that the usual umasks would not give a new file, so finding it afterwards shows that
    // the mode was kept.
    chmod((dir + "/pic.zq").c_str(), 0604);
    ASSERT_EQ(zqconv(dir, {"--palette", "p.rgb", "pic.zq"}).status, 0);
    std::string after = read_file(dir + "/pic.zq");
    ASSERT_EQ(after.size(), sample.size());
    EXPECT_TRUE(after.substr(0, 3) == sample.substr(0, 3));
    EXPECT_TRUE(after.substr(3, 48) == pal);
    EXPECT_TRUE(after.substr(51) == sample.substr(51)) << "the pixels are kept";
    struct stat st;
    ASSERT_EQ(stat((dir + "/pic.zq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);

    // Short files grow to 51 bytes as the editor's save grows them.
    write_file(dir + "/ten.zq", "0123456789");
    ASSERT_EQ(zqconv(dir, {"--palette", "p.rgb", "ten.zq"}).status, 0);
    // Three header bytes stay and the palette covers the other seven, ending at 3 + 48 = 51 bytes.
    EXPECT_TRUE(read_file(dir + "/ten.zq") == "012" + pal);
    write_file(dir + "/one.zq", "Z");
    ASSERT_EQ(zqconv(dir, {"--palette", "p.rgb", "one.zq"}).status, 0);
    // Bytes 1 and 2, which the file never had, are filled with zeros. The explicit length keeps
    // them in the expected string.
    EXPECT_TRUE(read_file(dir + "/one.zq") == std::string("Z\0\0", 3) + pal);

    // Through a link: into the file it names, in place; the link stays.
    mkdir((dir + "/pics").c_str(), 0755);
    write_file(dir + "/pics/title.zq", sample);
    ASSERT_EQ(symlink("pics/title.zq", (dir + "/title.zq").c_str()), 0);
    struct stat was;
    ASSERT_EQ(stat((dir + "/pics/title.zq").c_str(), &was), 0);
    write_file(dir + "/p.hex", "ffffff\n");
    run_result r = zqconv(dir, {"--palette", "p.hex", "title.zq"});
    ASSERT_EQ(r.status, 0) << r.err;
    char target[64] = {};
    // 13 is the length of "pics/title.zq". readlink writes no closing NUL, so the zeroed buffer
    // with its last byte held back supplies one for the comparison below.
    EXPECT_EQ(readlink((dir + "/title.zq").c_str(), target, sizeof target - 1), 13) << "the link is kept";
    EXPECT_STREQ(target, "pics/title.zq");
    after = read_file(dir + "/pics/title.zq");
    // p.hex has one white entry, so bytes 3 to 5 are level 15 and the remaining 45 palette bytes
    // are black.
    EXPECT_TRUE(after.substr(3, 3) == std::string(3, '\x0f') && after.substr(6, 45) == std::string(45, '\0'));
    EXPECT_TRUE(after.substr(0, 3) + after.substr(51) == sample.substr(0, 3) + sample.substr(51));
    ASSERT_EQ(stat((dir + "/pics/title.zq").c_str(), &st), 0);
    // Writing a new file and renaming it over the old one would show a different inode.
    EXPECT_EQ(st.st_ino, was.st_ino) << "written in place, not replaced";

    // No picture: nothing is created.
    r = zqconv(dir, {"--palette", "p.rgb", "none.zq"});
    EXPECT_TRUE(one_line_refusal(r)) << r.err;
    EXPECT_NE(r.err.find("none.zq"), std::string::npos);
    EXPECT_FALSE(file_exists(dir + "/none.zq"));
}

}  // namespace
