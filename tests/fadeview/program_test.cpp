// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview as a program: scripts written by morventa itself turned into
// GIFs and decoded back, --list, the sheet's geometry, the pictures found
// only inside the script's folder, outputs replaced only when complete, and
// the usage conventions.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "fadeview/sheet.h"
#include "fadeview_support.h"
#include "window/x_support.h"

namespace {

// Every kind of fade and a snapshot, as the editor writes them.
const std::string EVERY_KIND =
    "b05\rin\r"     // black in, 5 frames
    "b1\rout\r"     // black out, 16 frames
    "w03\r\r"       // white in, 3 frames, no comment
    "w14\rwo\r"     // white out, 4 frames
    "o" "61" "61"   // store the original, then entry 1's red down twice
    "p3\rchange\r"  // palette change, 3 frames
    "b1-5\rneg\r"   // a negative step count: the first frame only
    "xsnap\r";      // snapshot with a comment

TEST(FadeviewGif, ScriptsByMorventaInBothFormsAndOddChannelCounts) {
    for (bool synchronised : {false, true})
        for (const char *channels : {"-c1", "-c0", "-c3"}) {
            SCOPED_TRACE(std::string(synchronised ? "synchronised " : "plain ") + channels);
            std::string dir = folder_with_sample("fv-gif");
            std::vector<std::string> extra = {channels};
            if (synchronised) extra.push_back("-G");
            morventa_session(dir, EVERY_KIND, extra);
            std::string script = read_file(dir + "/sample.mml");
            std::vector<std::string> fields = script_fields(script);
            ASSERT_EQ(fields.size(), 5u + 16 + 3 + 4 + 3 + 1 + 1);

            run_result r = fadeview(dir, {"sample.mml", "-o", "fade.gif", "--step-ms", "30"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            gif_file g = decode_gif(dir + "/fade.gif");
            ASSERT_TRUE(g.ok);
            EXPECT_EQ(g.width, 640);
            EXPECT_EQ(g.height, 400);
            EXPECT_TRUE(g.loops);
            // Steps that look the same share a frame: the end of the black in and the start of the black out.
            EXPECT_LT(g.frames.size(), fields.size());
            std::vector<const gif_frame *> shown = frames_by_step(g, 30, fields.size());
            for (size_t i = 0; i < fields.size(); i++) {
                SCOPED_TRACE("step " + std::to_string(i));
                ASSERT_NE(shown[i], nullptr);
                EXPECT_TRUE(shows_picture(*shown[i], sample_picture(), fields[i]));
            }
            EXPECT_EQ(total_cs(g), static_cast<long long>(fields.size()) * 3);
            EXPECT_EQ(static_cast<int>(names_in(dir).size()), 3);  // picture, script, GIF: no temporary file left
        }
}

TEST(FadeviewGif, OneTransitionLoopingAndDurationsThatDoNotDrift) {
    std::string dir = folder_with_sample("fv-one");
    morventa_session(dir, "b04\rin\rb13\rout\r");
    std::vector<std::string> fields = script_fields(read_file(dir + "/sample.mml"));
    run_result r = fadeview(dir, {"sample.mml", "-o", "two.gif", "--transition", "2", "--no-loop", "--step-ms=33"});
    ASSERT_EQ(r.status, 0) << r.err;
    gif_file g = decode_gif(dir + "/two.gif");
    ASSERT_EQ(g.frames.size(), 3u);
    EXPECT_FALSE(g.loops);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(shows_picture(g.frames[i], sample_picture(), fields[4 + i]));
    // 33 ms steps: 3, 4, 3 hundredths, 0.10 s in all.
    EXPECT_EQ(g.frames[0].delay_cs, 3);
    EXPECT_EQ(g.frames[1].delay_cs, 4);
    EXPECT_EQ(total_cs(g), 10);
    EXPECT_EQ(fadeview(dir, {"sample.mml", "-o", "x.gif", "--transition", "3"}).status, 1);
}

TEST(FadeviewList, OneLinePerTransition) {
    std::string dir = folder_with_sample("fv-list");
    // The palette block with entry 1 at red 15, green 7: the worked example.
    std::string pic = read_file(dir + "/sample.zq");
    pic.replace(3, 48, std::string(48, '\0'));
    pic[3 + 3] = 15, pic[3 + 4] = 7;
    write_file(dir + "/sample.zq", pic);
    morventa_session(dir, "b04\rfade in\rw1\r\r");
    morventa_session(dir, "b14\rsync out\r", {"-G"});
    run_result r = fadeview(dir, {"--list", "sample.mml"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string E = "0007F0" + std::string(42, '0');
    EXPECT_EQ(r.out, "1\tfade in\tplain\t4 frames\t200 ms\tblack to " + E + "\n" +
                         "14\t\tplain\t16 frames\t800 ms\t" + E + " to white\n" +
                         "51\tsync out\tsynchronised\t4 frames\t200 ms\t" + E + " to black\n");
}

TEST(FadeviewSheet, TilesInRowsUnderTheirLabels) {
    std::string dir = folder_with_sample("fv-sheet");
    morventa_session(dir, "b0\rin\rw05\rwhite\rxsnap\r");
    run_result r = fadeview(dir, {"sample.mml", "--sheet", "sheet.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    rgb_image png;
    ASSERT_TRUE(read_png(dir + "/sheet.png", png));
    // 16, 5 and 1 frames: 8 columns; rows of 2, 1 and 1.
    fv_sheet_layout l = fv_sheet_geometry({16, 5, 1});
    EXPECT_EQ(l.cols, 8);
    EXPECT_EQ(l.width, 2 * 8 + 8 * 160 + 7 * 4);
    EXPECT_EQ(l.height, 8 + (20 + 2 * 100 + 4 + 8) + (20 + 100 + 8) + (20 + 100 + 8));
    EXPECT_EQ(png.w, l.width);
    EXPECT_EQ(png.h, l.height);
    // The first tile of the black in is black; the first of the white in is white.
    EXPECT_EQ(png.at(8 + 80, 8 + 20 + 50), 0x000000u);
    EXPECT_EQ(png.at(8 + 80, 8 + 232 + 20 + 50), 0xFFFFFFu);
    // Four columns for a sheet of at most four frames.
    EXPECT_EQ(fv_sheet_geometry({4, 2}).cols, 4);
    EXPECT_EQ(fv_sheet_geometry({20}).height, 8 + 20 + 3 * 100 + 2 * 4 + 8);
}

// Entry k at level k in red, green and blue: every entry its own colour.
const std::string DISTINCT = "000111222333444555666777888999AAABBBCCCDDDEEEFFF";

// A script that names its picture as given, one frame per rest.
std::string script_naming(const std::string &name) {
    return "g:zq(" + name + ");\r\nG:FullPalette(" + DISTINCT + ");\r\np:r;\r\n";
}

TEST(FadeviewPictures, FoundInTheScriptsFolderAndNowhereElse) {
    std::string dir = make_temp_dir("fv-pic");
    mkdir((dir + "/in").c_str(), 0755);
    mkdir((dir + "/in/sub").c_str(), 0755);
    std::string sample = read_file(MV_SAMPLE_ZQ);
    write_file(dir + "/outside.zq", sample);
    write_file(dir + "/in/sub/pic.zq", sample);
    write_file(dir + "/in/" + std::string("\xE7\x94\xBB.zq"), sample);  // 画.zq on disk, UTF-8
    ASSERT_EQ(symlink((dir + "/outside.zq").c_str(), (dir + "/in/link.zq").c_str()), 0);
    struct pic_case {
        const char *name;
        std::string picture_line;
        bool shows_picture;
    };
    const std::vector<pic_case> cases = {
        {"'\\' as separator, ASCII case ignored", "SUB\\PIC.ZQ", true},
        {"a drive and an absolute folder: the name here", "C:\\PICTURES\\SUB\\..\\..\\x", false},
        {"absolute name, found by its last part", "C:\\PIC\\\x89\xE6.zq", true},
        {"Shift-JIS name", "\x89\xE6.ZQ", true},
        {"climbing out", "..\\outside.zq", false},
        {"a link that leads out", "link.zq", false},
        {"missing", "nothere.zq", false},
    };
    for (const pic_case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/in/s.mml", script_naming(c.picture_line));
        unlink((dir + "/in/o.gif").c_str());
        run_result r = fadeview(dir + "/in", {"s.mml", "-o", "o.gif"});
        ASSERT_EQ(r.status, 0) << r.err;
        gif_file g = decode_gif(dir + "/in/o.gif");
        ASSERT_EQ(g.frames.size(), 1u);
        EXPECT_EQ(shows_picture(g.frames[0], sample_picture(), DISTINCT), c.shows_picture);
        EXPECT_EQ(shows_strip(g.frames[0], DISTINCT), !c.shows_picture);
        // One warning line for a picture that cannot be read.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.shows_picture ? 0 : 1) << r.err;
    }
    // --picture is taken as given, from anywhere.
    write_file(dir + "/in/s.mml", script_naming("..\\outside.zq"));
    run_result r = fadeview(dir + "/in", {"s.mml", "-o", "o.gif", "--picture", dir + "/outside.zq"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(shows_picture(decode_gif(dir + "/in/o.gif").frames.at(0), sample_picture(), DISTINCT));
}

TEST(FadeviewOutput, ReplacedOnlyByACompleteFile) {
    std::string dir = folder_with_sample("fv-out");
    morventa_session(dir, "b03\rin\r");
    write_file(dir + "/old.gif", "old");
    write_file(dir + "/target", "target");
    ASSERT_EQ(symlink("target", (dir + "/link.gif").c_str()), 0);
    // A run that fails keeps what was there and leaves nothing beside it.
    write_file(dir + "/empty.mml", "c:nothing;\r\n");
    run_result r = fadeview(dir, {"empty.mml", "-o", "old.gif"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no frames"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir + "/old.gif"), "old");
    EXPECT_EQ(static_cast<int>(names_in(dir).size()), 6);
    // A link named as the output is replaced by the file; what it pointed to stays.
    ASSERT_EQ(fadeview(dir, {"sample.mml", "-o", "link.gif", "--sheet", "sheet.png"}).status, 0);
    EXPECT_EQ(read_file(dir + "/target"), "target");
    struct stat st;
    ASSERT_EQ(lstat((dir + "/link.gif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(decode_gif(dir + "/link.gif").ok);
    EXPECT_EQ(read_file(dir + "/sheet.png").substr(1, 3), "PNG");
    // A folder that does not exist: status 1, one line.
    r = fadeview(dir, {"sample.mml", "-o", "no/such/folder/x.gif"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST(FadeviewOutput, NeverReplacesAnInputByAnyName) {
    struct same_case {
        const char *name;
        std::vector<std::string> args;  // "@" stands for the folder's absolute path
    };
    const std::vector<same_case> cases = {
        {"the script by another spelling", {"-o", "./s.mml", "s.mml"}},
        {"a script named .gif, by another spelling", {"-o", "./s.gif", "s.gif"}},
        {"a script named .png, by its absolute path", {"--sheet", "@/s.png", "s.png"}},
        {"--picture by another spelling", {"-o", "./pic.gif", "-p", "pic.gif", "s.mml"}},
        {"a picture the script names", {"-o", "pic.gif", "named.mml"}},
        {"a picture the script names in another case", {"--sheet", "./PIC.png", "named.mml"}},
        {"a hard link to the script", {"-o", "hard.gif", "s.mml"}},
        {"a link to the script", {"-o", "link.gif", "s.mml"}},
        {"the script is a link to the output", {"-o", "s.gif", "to-s.mml"}},
    };
    for (const same_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = folder_with_sample("fv-same");
        std::string script = script_naming("sample.zq");
        for (const char *name : {"s.mml", "s.gif", "s.png"}) write_file(dir + "/" + name, script);
        write_file(dir + "/pic.gif", read_file(MV_SAMPLE_ZQ));
        write_file(dir + "/PIC.png", read_file(MV_SAMPLE_ZQ));
        write_file(dir + "/named.mml", script_naming("pic.gif") + script_naming("pic.PNG"));
        ASSERT_EQ(link((dir + "/s.mml").c_str(), (dir + "/hard.gif").c_str()), 0);
        ASSERT_EQ(symlink("s.mml", (dir + "/link.gif").c_str()), 0);
        ASSERT_EQ(symlink("s.gif", (dir + "/to-s.mml").c_str()), 0);
        std::map<std::string, std::string> before = contents_of(dir);
        std::vector<std::string> args;
        for (std::string a : c.args) args.push_back(a[0] == '@' ? dir + a.substr(1) : a);
        run_result r = fadeview(dir, args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(contents_of(dir), before);
    }
}

TEST(FadeviewOutput, RefusesAWrongEndingAndAFileThatIsNoScript) {
    std::string dir = folder_with_sample("fv-ending");
    write_file(dir + "/s.mml", script_naming("sample.zq"));
    std::string junk;
    for (int i = 0; i < 4096; i++) junk += static_cast<char>((i * 131 + 7) % 251);
    write_file(dir + "/junk.bin", junk);
    write_file(dir + "/empty.mml", "");
    std::map<std::string, std::string> before = contents_of(dir);
    struct refusal {
        std::vector<std::string> args;
        const char *says;
    };
    const std::vector<refusal> cases = {
        {{"-o", "out.png", "s.mml"}, "must end in .gif"},
        {{"-o", "out", "s.mml"}, "must end in .gif"},
        {{"-o", ".gif", "s.mml"}, "must end in .gif"},
        {{"--sheet", "out.gif", "s.mml"}, "must end in .png"},
        {{"--list", "sample.zq"}, "not a script"},
        {{"-o", "out.gif", "sample.zq"}, "not a script"},
        {{"--sheet", "out.png", "junk.bin"}, "not a script"},
        {{"--list", "junk.bin"}, "not a script"},
        {{"--list", "empty.mml"}, "not a script"},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        run_result r = fadeview(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(contents_of(dir), before);
    }
    // The ending is taken in any case.
    EXPECT_EQ(fadeview(dir, {"-o", "OUT.GIF", "--sheet", "OUT.PNG", "s.mml"}).status, 0);
}

TEST(FadeviewStart, OnlyTheWindowMapsSdl) {
    // Not linked: the program's own needs hold no SDL.
    run_result elf = run_program("/usr/bin/readelf", {"-d", MV_FADEVIEW_BIN}, "", "/");
    ASSERT_EQ(elf.status, 0) << elf.err;
    EXPECT_NE(elf.out.find("(NEEDED)"), std::string::npos) << elf.out;
    EXPECT_EQ(elf.out.find("SDL"), std::string::npos) << elf.out;
    // Not mapped by the outputs (the loader's own account, LD_DEBUG=files).
    std::string dir = folder_with_sample("fv-start");
    write_file(dir + "/s.mml", script_naming("sample.zq"));
    for (std::vector<std::string> args : {std::vector<std::string>{"--version"}, {"--list", "s.mml"},
                                          {"-o", "x.gif", "s.mml"}, {"--sheet", "x.png", "s.mml"}}) {
        SCOPED_TRACE(args[0]);
        run_result r = fadeview(dir, args, {"LD_DEBUG=files"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.find("libSDL2"), std::string::npos);
        EXPECT_EQ(r.err.find("fadeview-window"), std::string::npos);
    }
    // The window loads the module, and SDL with it.
    run_result w = fadeview(dir, {"s.mml"}, {"LD_DEBUG=files", "SDL_VIDEODRIVER=x11", "DISPLAY=:987654"});
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.err.find("fadeview-window.so"), std::string::npos);
    EXPECT_NE(w.err.find("libSDL2"), std::string::npos);
    EXPECT_NE(w.err.find("fadeview: no display for the window"), std::string::npos);
    // A copy of the program alone in a folder has no window, and says why; its outputs still work.
    std::string lone = make_temp_dir("fv-lone") + "/fadeview";
    write_file(lone, read_file(MV_FADEVIEW_BIN));
    chmod(lone.c_str(), 0755);
    run_result l = run_program(lone, {"s.mml"}, "", dir, {"SDL_VIDEODRIVER=x11", "DISPLAY=:987654"});
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.err, "fadeview: the window module cannot be loaded: no fadeview-window.so beside the program\n");
    EXPECT_EQ(run_program(lone, {"-o", "lone.gif", "s.mml"}, "", dir).status, 0);
}

TEST(FadeviewUsage, HelpVersionAndErrors) {
    std::string dir = folder_with_sample("fv-usage");
    run_result r = fadeview(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: fadeview", 0), 0u);
    EXPECT_EQ(r.err, "");
    r = fadeview(dir, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("fadeview ", 0), 0u);
    struct bad {
        std::vector<std::string> args;
        int status;
    };
    write_file(dir + "/s.mml", script_naming("sample.zq"));
    mkdir((dir + "/folder").c_str(), 0755);
    const std::vector<bad> cases = {
        {{}, 2},
        {{"--bogus", "s.mml"}, 2},
        {{"-q", "s.mml"}, 2},
        {{"s.mml", "-o"}, 2},
        {{"s.mml", "t.mml"}, 2},
        {{"s.mml", "--step-ms", "0"}, 2},
        {{"s.mml", "--step-ms", "10x"}, 2},
        {{"s.mml", "--transition", "0"}, 2},
        {{"s.mml", "--watch", "--list"}, 2},
        {{"s.mml", "--scale", "0"}, 2},
        {{"s.mml", "--scale", "17"}, 2},
        {{"s.mml", "--scale", "1.5"}, 2},
        {{"s.mml", "--scale", "2", "-o", "x.gif"}, 2},
        {{"s.mml", "-o", "s.mml"}, 1},
        {{"missing.mml", "--list"}, 1},
        {{"folder", "--list"}, 1},
        {{"s.mml", "--list", "--picture", "missing.zq"}, 1},
        {{"s.mml", "--list", "--picture", "s.mml"}, 1},
    };
    for (const bad &c : cases) {
        std::string shown;
        for (const std::string &a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        r = fadeview(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("fadeview: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(read_file(dir + "/s.mml"), script_naming("sample.zq"));
}

TEST(FadeviewWarnings, MalformedLinesNamedOnStandardErrorAndTheRestPlays) {
    std::string dir = folder_with_sample("fv-warn");
    std::string F(48, 'F');
    write_file(dir + "/s.mml", "g:zq(sample.zq);\r\nG:FullPalette(" + F + ");\r\np:r;\r\nG:FullPalette(12);\r\np:r;\r\n"
                               "G:{6,\r\n\tFullPalette(" + std::string(48, '0') + "),\r\n");
    run_result r = fadeview(dir, {"s.mml", "--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "fadeview: s.mml:4: malformed palette field (not 48 hexadecimal digits and \")\"): line skipped\n"
              "fadeview: s.mml:6: the block opened on this line is not closed (\"};\" missing)\n");
    EXPECT_EQ(r.out, "1\t\tmixed\t3 frames\t150 ms\twhite to black\n");
}

}  // namespace

namespace {

// The README shows a GIF that fadeview made from the sample picture.
TEST(FadeviewReadme, ShowsAGifMadeFromTheSamplePicture) {
    std::string readme = read_file(std::string(MV_SOURCE_DIR) + "/README.md");
    EXPECT_NE(readme.find("](docs/media/fade.gif)"), std::string::npos);
    gif_file g = decode_gif(std::string(MV_SOURCE_DIR) + "/docs/media/fade.gif");
    ASSERT_TRUE(g.ok);
    // 8 steps in, 8 out, 80 ms each: black, the picture's own palette at the turn, black again.
    EXPECT_EQ(total_cs(g), 16 * 8);
    std::vector<const gif_frame *> shown = frames_by_step(g, 80, 16);
    const zq_picture &pic = sample_picture();
    std::string own;
    for (int k = 0; k < 16; k++)
        for (int c : {1, 0, 2}) own += "0123456789ABCDEF"[pic.palette[k][c] > 15 ? 15 : pic.palette[k][c]];
    const std::string black(48, '0');
    for (int i : {0, 7, 8, 15}) {
        ASSERT_NE(shown[i], nullptr);
        EXPECT_TRUE(shows_picture(*shown[i], pic, i == 7 || i == 8 ? own : black)) << "step " << i;
    }
    EXPECT_LE(read_file(std::string(MV_SOURCE_DIR) + "/docs/media/fade.gif").size(), 300u * 1024);
}

}  // namespace
