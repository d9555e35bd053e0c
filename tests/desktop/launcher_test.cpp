// SPDX-License-Identifier: GPL-3.0-or-later
// morventa-open, the desktop's launcher: a picture is edited in its own
// folder with NAME.mml beside it; a picture that morventa would not find
// under its name, or could not write beside, is refused with the reason and
// no editor; the desktop entry's Exec line, expanded as a file manager does,
// opens a picture of another folder in a window on a private Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "window/x_support.h"

namespace {

const std::string LAUNCHER = std::string(MV_BINARY_DIR) + "/morventa-open";
const char *const XDOTOOL = "/usr/bin/xdotool";

// No display: a refusal goes to standard error only; in English, which the
// cases below read (the Japanese originals have a case of their own).
const std::vector<std::string> NO_DISPLAY = {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=", "LANG=en_US.UTF-8"};

TEST(Launcher, OpensThePictureInItsFolderWithTheScriptBesideIt) {
    std::string root = make_temp_dir("open-ok");
    std::string pics = root + "/my pictures", elsewhere = root + "/elsewhere";
    mkdir(pics.c_str(), 0755);
    mkdir(elsewhere.c_str(), 0755);
    // 花火.zq: 6 bytes of UTF-8, 4 of Shift-JIS.
    const std::string name = "\xe8\x8a\xb1\xe7\x81\xab";
    write_file(pics + "/" + name + ".zq", read_file(MV_SAMPLE_ZQ));
    run_result r = run_program(LAUNCHER, {pics + "/" + name + ".zq"}, "X\r", elsewhere, NO_DISPLAY);
    EXPECT_EQ(r.status, 3) << r.err;  // headless, to the end of the keys
    EXPECT_EQ(r.err, "morventa: key input ended\n");
    std::string script = read_file(pics + "/" + name + ".mml");
    EXPECT_NE(script.find("G:FullPalette("), std::string::npos) << script;
    EXPECT_FALSE(file_exists(elsewhere + "/" + name + ".mml"));

    // Upper case ending: the script takes the name part as it is.
    write_file(pics + "/SHOUT.ZQ", read_file(MV_SAMPLE_ZQ));
    r = run_program(LAUNCHER, {pics + "/SHOUT.ZQ"}, "X\r", elsewhere, NO_DISPLAY);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(read_file(pics + "/SHOUT.mml").find("G:FullPalette("), std::string::npos);
}

TEST(Launcher, RefusesPicturesMorventaWouldNotFindAndSaysWhy) {
    std::string dir = make_temp_dir("open-refuse");
    const std::string picture = read_file(MV_SAMPLE_ZQ);
    mkdir((dir + "/folder.zq").c_str(), 0755);
    struct refusal {
        const char *file;
        std::string bytes;  // "" with no file made
        const char *why;
    } cases[] = {
        {"grace_hopper.zq", picture, "would look for grace_ho.zq"},
        // Five kanji: 15 bytes of UTF-8, 10 of Shift-JIS.
        {"\xe8\x8a\xb1\xe7\x81\xab\xe8\x8a\xb1\xe7\x81\xab\xe8\x8a\xb1.zq", picture, "longer than 8 bytes"},
        {"picture.png", picture, "ends in .zq"},
        {"noending", picture, "ends in .zq"},
        {"a\\b.zq", picture, "backslash"},
        {"c:pic.zq", picture, "as a drive"},
        {"missing.zq", "", "no such file"},
        {"folder.zq", "", "not a regular file"},
        {"junk.zq", "not a picture\n", "junk.zq"},
    };
    for (const refusal &c : cases) {
        if (!c.bytes.empty()) write_file(dir + "/" + c.file, c.bytes);
        run_result r = run_program(LAUNCHER, {dir + "/" + c.file}, "X\r", dir, NO_DISPLAY);
        EXPECT_EQ(r.status, 1) << c.file << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("morventa-open: ", 0), 0u) << c.file << "\n" << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.file << "\n" << r.err;
        EXPECT_EQ(r.err.find("key input ended"), std::string::npos) << c.file << ": the editor started";
    }
    EXPECT_FALSE(file_exists(dir + "/@_qzk_@.temp"));
    EXPECT_FALSE(file_exists(dir + "/grace_hopper.mml"));

    run_result two = run_program(LAUNCHER, {dir + "/a.zq", dir + "/b.zq"}, "", dir, NO_DISPLAY);
    EXPECT_EQ(two.status, 2);
    run_result bad = run_program(LAUNCHER, {"--frobnicate"}, "", dir, NO_DISPLAY);
    EXPECT_EQ(bad.status, 2);
    run_result help = run_program(LAUNCHER, {"--help"}, "", dir, NO_DISPLAY);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: morventa-open"), std::string::npos);
}

// A downloaded folder or an odd name must not make the launcher edit another
// picture or append to a file outside the picture's folder: each row plants
// its trap in a fresh folder, runs the launcher as a file manager would, and
// checks where the snapshot went (or that the run was refused) and that the
// file outside the folder kept its bytes.
TEST(Launcher, OpensOnlyThePictureAskedForAndWritesOnlyTheScriptBesideIt) {
    const std::string picture = read_file(MV_SAMPLE_ZQ);
    struct trap {
        const char *what;
        std::function<std::string(const std::string &root)> plant;  // the launcher's argument
        std::vector<std::string> env;
        const char *why;       // a refusal naming this, or nullptr: the editor runs
        const char *script;    // then the script it must write, under root
    } cases[] = {
        {"a script that is a link out of the folder",
         [&](const std::string &root) {
             write_file(root + "/dl/pic.zq", picture);
             symlink("../home/.profile", (root + "/dl/pic.mml").c_str());
             return root + "/dl/pic.zq";
         }, {}, "is a symbolic link", nullptr},
        {"a link in another case, which morventa's look-up would find",
         [&](const std::string &root) {
             write_file(root + "/dl/pic.zq", picture);
             symlink("../home/.profile", (root + "/dl/PIC.MML").c_str());
             return root + "/dl/pic.zq";
         }, {}, "is a symbolic link", nullptr},
        {"a dangling link",
         [&](const std::string &root) {
             write_file(root + "/dl/pic.zq", picture);
             symlink("../home/new", (root + "/dl/pic.mml").c_str());
             return root + "/dl/pic.zq";
         }, {}, "is a symbolic link", nullptr},
        {"a hard link",
         [&](const std::string &root) {
             write_file(root + "/dl/pic.zq", picture);
             link((root + "/home/.profile").c_str(), (root + "/dl/pic.mml").c_str());
             return root + "/dl/pic.zq";
         }, {}, "hard link", nullptr},
        {"a FIFO",
         [&](const std::string &root) {
             write_file(root + "/dl/pic.zq", picture);
             mkfifo((root + "/dl/pic.mml").c_str(), 0644);
             return root + "/dl/pic.zq";
         }, {}, "is a FIFO", nullptr},
        {"a folder",
         [&](const std::string &root) {
             write_file(root + "/dl/pic.zq", picture);
             mkdir((root + "/dl/pic.mml").c_str(), 0755);
             return root + "/dl/pic.zq";
         }, {}, "is a folder", nullptr},
        {"a folder name ending in a newline, beside one without",
         [&](const std::string &root) {
             write_file(root + "/dl/a.zq", picture);
             mkdir((root + "/dl\n").c_str(), 0755);
             write_file(root + "/dl\n/a.zq", picture);
             return root + "/dl\n/a.zq";
         }, {}, nullptr, "dl\n/a.mml"},
        {"a name ending in a newline after .zq",
         [&](const std::string &root) {
             write_file(root + "/dl/a.zq", picture);
             write_file(root + "/dl/a.zq\n", picture);
             return root + "/dl/a.zq\n";
         }, {}, "ends in .zq", nullptr},
        {"a folder named '-' while OLDPWD names another",
         [&](const std::string &root) {
             write_file(root + "/dl/a.zq", picture);
             mkdir((root + "/-").c_str(), 0755);
             write_file(root + "/-/a.zq", picture);
             return std::string("-/a.zq");
         }, {"OLDPWD=dl"}, nullptr, "-/a.mml"},
        {"a relative folder while CDPATH names another",
         [&](const std::string &root) {
             mkdir((root + "/dl/pics").c_str(), 0755);
             write_file(root + "/dl/pics/a.zq", picture);
             mkdir((root + "/pics").c_str(), 0755);
             write_file(root + "/pics/a.zq", picture);
             return std::string("pics/a.zq");
         }, {"CDPATH=dl"}, nullptr, "pics/a.mml"},
        {"a half-width katakana before ':', one byte in Shift-JIS: a drive",
         [&](const std::string &root) {
             write_file(root + "/x.zq", picture);
             write_file(root + "/\xef\xbd\xb1:x.zq", picture);  // ｱ:x.zq
             return std::string("\xef\xbd\xb1:x.zq");
         }, {}, "reads '\xef\xbd\xb1:' as a drive", nullptr},
        {"a yen sign, the byte 0x5C in Shift-JIS",
         [&](const std::string &root) {
             write_file(root + "/a\xc2\xa5" "b.zq", picture);  // a¥b.zq
             return std::string("a\xc2\xa5" "b.zq");
         }, {}, "0x5C", nullptr},
    };
    for (const trap &c : cases) {
        std::string root = make_temp_dir("open-trap");
        mkdir((root + "/dl").c_str(), 0755);
        mkdir((root + "/home").c_str(), 0755);
        write_file(root + "/home/.profile", "PATH=/usr/bin\n");
        std::string arg = c.plant(root);
        std::vector<std::string> env = NO_DISPLAY;
        env.insert(env.end(), c.env.begin(), c.env.end());
        run_result r = run_program(LAUNCHER, {arg}, "X\r", root, env);
        if (c.why) {
            EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
            EXPECT_EQ(r.err.rfind("morventa-open: ", 0), 0u) << c.what << "\n" << r.err;
            EXPECT_NE(r.err.find(c.why), std::string::npos) << c.what << "\n" << r.err;
        } else {
            EXPECT_EQ(r.status, 3) << c.what << "\n" << r.err;
            EXPECT_NE(read_file(root + "/" + c.script).find("G:FullPalette("), std::string::npos) << c.what;
        }
        // Only the script beside the picture asked for is ever written.
        EXPECT_EQ(read_file(root + "/home/.profile"), "PATH=/usr/bin\n") << c.what;
        EXPECT_FALSE(file_exists(root + "/home/new")) << c.what;
        for (const char *other : {"dl/a.mml", "a.mml", "x.mml", "dl/pics/a.mml"})
            EXPECT_FALSE(file_exists(root + "/" + other)) << c.what << ": " << other;
    }

    // morventa's own command line still follows a link the user made.
    std::string own = make_temp_dir("open-own-link");
    write_file(own + "/pic.zq", picture);
    write_file(own + "/real.mml", "");
    symlink("real.mml", (own + "/pic.mml").c_str());
    run_result r = run_program(MV_MORVENTA_BIN, {"-mpic.zq", "-opic.mml"}, "X\r", own, NO_DISPLAY);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(read_file(own + "/real.mml").find("G:FullPalette("), std::string::npos);
}

// With no picture: the sample in a folder the user sees, morventa under the
// pictures folder that user-dirs.dirs names, else ~/Pictures, else the
// documents folder, else the home folder; a relative XDG_CONFIG_HOME is
// ignored, nothing is made in the current folder, and no HOME is refused in
// a line of its own.
TEST(Launcher, TheSampleGoesToAFolderTheUserSees) {
    struct place {
        const char *what;
        std::vector<std::string> folders;  // made under home
        std::string dirs;                  // user-dirs.dirs in home/.config ("" none)
        std::string config;                // XDG_CONFIG_HOME
        const char *expected;              // under home
    } cases[] = {
        {"nothing but the home folder", {}, "", "", "morventa"},
        {"~/Pictures", {"Pictures", "Documents"}, "", "", "Pictures/morventa"},
        {"~/Documents", {"Documents"}, "", "", "Documents/morventa"},
        {"the pictures folder named", {"Bilder", "Pictures"}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "",
         "Bilder/morventa"},
        {"the documents folder named, no pictures folder", {"Dokumente"},
         "# comment\nXDG_PICTURES_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "", "Dokumente/morventa"},
        {"a relative XDG_CONFIG_HOME", {"Bilder"}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "rel", "Bilder/morventa"},
    };
    for (const place &c : cases) {
        std::string root = make_temp_dir("open-sample");
        std::string home = root + "/home", cwd = root + "/cwd";
        mkdir(home.c_str(), 0755);
        mkdir(cwd.c_str(), 0755);
        for (const std::string &f : c.folders) mkdir((home + "/" + f).c_str(), 0755);
        if (!c.dirs.empty()) {
            mkdir((home + "/.config").c_str(), 0755);
            write_file(home + "/.config/user-dirs.dirs", c.dirs);
            if (!c.config.empty()) {  // the same file in the relative folder must not count
                mkdir((cwd + "/rel").c_str(), 0755);
                write_file(cwd + "/rel/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
            }
        }
        std::vector<std::string> env = NO_DISPLAY;
        env.push_back("HOME=" + home);
        env.push_back("XDG_CONFIG_HOME=" + c.config);
        run_result r = run_program(LAUNCHER, {}, "X\r", cwd, env);
        EXPECT_EQ(r.status, 3) << c.what << "\n" << r.err;
        EXPECT_EQ(read_file(home + "/" + c.expected + "/sample.zq"), read_file(MV_SAMPLE_ZQ)) << c.what;
        EXPECT_NE(read_file(home + "/" + c.expected + "/sample.mml").find("G:FullPalette("), std::string::npos) << c.what;
        EXPECT_FALSE(file_exists(home + "/.local/share/morventa")) << c.what;
        EXPECT_EQ(names_in(cwd), c.config.empty() ? std::vector<std::string>{} : std::vector<std::string>{"rel"})
            << c.what;
    }

    std::string cwd = make_temp_dir("open-no-home");
    child_spec spec;
    spec.program = LAUNCHER;
    spec.cwd = cwd;
    spec.unset = {"HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY"};
    spec.env = {"LC_ALL=", "LANG=en_US.UTF-8"};
    child_result none = run_child(spec);
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_NE(none.err.find("morventa-open: HOME is not set"), std::string::npos) << none.err;
    EXPECT_EQ(names_in(cwd), std::vector<std::string>{});
}

// The launcher speaks the editor's language: the Japanese originals under
// C.UTF-8 and ja_JP, English by the locale; and its lines name what is
// wrong with the picture, not a program the user did not start.
TEST(Launcher, RefusalsAreInTheUsersLanguage) {
    std::string dir = make_temp_dir("open-language");
    write_file(dir + "/fake.zq", "not a picture\n");
    run_result ja = run_program(LAUNCHER, {"fake.zq"}, "", dir, {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=", "LANG=ja_JP.UTF-8"});
    EXPECT_EQ(ja.status, 1);
    // "ZQ 画像ではありません"
    EXPECT_EQ(ja.err.rfind("morventa-open: fake.zq: ZQ \xe7\x94\xbb\xe5\x83\x8f\xe3\x81\xa7\xe3\x81\xaf", 0), 0u) << ja.err;
    run_result c = run_program(LAUNCHER, {"fake.zq"}, "", dir, {"DISPLAY=", "WAYLAND_DISPLAY="});  // C.UTF-8
    EXPECT_EQ(c.err, ja.err);
    run_result en = run_program(LAUNCHER, {"fake.zq"}, "", dir, NO_DISPLAY);
    EXPECT_EQ(en.err, "morventa-open: fake.zq: not a ZQ picture (not a ZQ picture (no ZQ signature at offset 0))\n");
    for (const run_result *r : {&ja, &en}) EXPECT_EQ(r->err.find("zq.exe:"), std::string::npos) << r->err;
}

// With xmessage the only dialog, a refusal is wrapped to a dialog's width,
// not cut at the screen's edge.
TEST(Launcher, XmessageShowsTheWholeRefusalWrapped) {
    std::string display, why;
    if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why;
    if (access("/usr/bin/xmessage", X_OK) != 0) GTEST_SKIP() << "no xmessage";
    std::string root = make_temp_dir("open-xmessage");
    mkdir((root + "/bin").c_str(), 0755);
    symlink("/usr/bin/xmessage", (root + "/bin/xmessage").c_str());  // the only dialog on PATH
    write_file(root + "/grace_hopper.zq", read_file(MV_SAMPLE_ZQ));
    child_run run = start_background(LAUNCHER, {"grace_hopper.zq"}, root,
                                     {"DISPLAY=" + display, "PATH=" + root + "/bin", "LC_ALL=", "LANG=en_US.UTF-8"},
                                     {"WAYLAND_DISPLAY"}, root + "/stdout", root + "/stderr");
    unsigned long window = wait_window(display, "morventa", 15000);
    if (!window) end_child(run, 0);
    ASSERT_NE(window, 0u) << read_file(root + "/stderr");
    rgb_image shown;
    ASSERT_TRUE(capture_window(display, window, shown));
    int screen_w = 0, screen_h = 0;
    std::istringstream(x_tool(display, XDOTOOL, {"getdisplaygeometry"})) >> screen_w >> screen_h;
    ASSERT_GT(screen_w, 0);
    EXPECT_LT(shown.w, screen_w * 3 / 4) << "one long line " << shown.w << " pixels wide";
    EXPECT_GT(shown.h, 60) << "the text on one line";
    x_tool(display, XDOTOOL, {"key", "--window", std::to_string(window), "Return"});
    EXPECT_EQ(end_child(run, 15000), 1) << read_file(root + "/stderr");
}

// The Exec line of an entry, split into its arguments as the desktop entry
// format quotes them, with %f as the one file.
std::vector<std::string> expand_exec(const std::string &entry, const std::string &file) {
    size_t at = entry.find("\nExec=");
    if (at == std::string::npos) return {};
    std::string line = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
    std::vector<std::string> args;
    std::string cur;
    bool quoted = false, any = false;
    for (size_t i = 0; i < line.size(); i++) {
        char ch = line[i];
        if (quoted && ch == '\\' && i + 1 < line.size()) cur += line[++i];
        else if (ch == '"') quoted = !quoted, any = true;
        else if (ch == ' ' && !quoted) {
            if (any || !cur.empty()) args.push_back(cur == "%f" ? file : cur);
            cur.clear();
            any = false;
        } else cur += ch;
    }
    if (any || !cur.empty()) args.push_back(cur == "%f" ? file : cur);
    return args;
}

TEST(Launcher, TheDesktopEntryOpensAPictureOfAnotherFolderInAWindow) {
    std::string display, why;
    if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why;
    std::string entry = read_file(std::string(MV_BINARY_DIR) + "/morventa.desktop");
    EXPECT_NE(entry.find("\nMimeType=image/x-morventa-zq;\n"), std::string::npos) << entry;
    std::string root = make_temp_dir("open-window");
    std::string pics = root + "/pics", cwd = root + "/home";
    mkdir(pics.c_str(), 0755);
    mkdir(cwd.c_str(), 0755);
    write_file(pics + "/sunset.zq", read_file(MV_SAMPLE_ZQ));
    std::vector<std::string> argv = expand_exec(entry, pics + "/sunset.zq");
    ASSERT_EQ(argv.size(), 2u) << entry;
    EXPECT_EQ(argv[0], LAUNCHER);

    child_run run = start_background(argv[0], {argv[1]}, cwd, {"DISPLAY=" + display},
                              {"MORVENTA_VIDEO", "SDL_VIDEODRIVER", "MORVENTA_SCALE", "WAYLAND_DISPLAY"},
                              root + "/stdout", root + "/stderr");
    unsigned long window = wait_window(display, "morventa - sunset.zq", 15000);
    if (!window) end_child(run, 0);
    ASSERT_NE(window, 0u) << read_file(root + "/stderr");
    x_tool(display, XDOTOOL, {"windowfocus", std::to_string(window)});
    // A snapshot with the comment "dusk", then quit: the title says that
    // Enter ends the program (in Japanese under C.UTF-8: "Enter キーで終了します";
    // xdotool matches the title's ASCII part).
    x_tool(display, XDOTOOL, {"key", "--delay", "60", "x", "d", "u", "s", "k", "Return", "q"});
    // "スクリプト: " and where the script goes, then "Enter キーで終了します".
    const std::string last = "morventa - sunset.zq - \xe3\x82\xb9\xe3\x82\xaf\xe3\x83\xaa\xe3\x83\x97\xe3\x83\x88: " + pics +
                             "/sunset.mml - Enter \xe3\x82\xad\xe3\x83\xbc\xe3\x81\xa7\xe7\xb5\x82\xe4\xba\x86\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99";
    EXPECT_EQ(wait_title(display, window, last, 15000), last);
    x_tool(display, XDOTOOL, {"key", "Return"});
    EXPECT_EQ(end_child(run, 15000), 0) << read_file(root + "/stderr");
    std::string script = read_file(pics + "/sunset.mml");
    EXPECT_NE(script.find("c:dusk;\r\nG:FullPalette("), std::string::npos) << script;
    EXPECT_FALSE(file_exists(cwd + "/sunset.mml"));
    EXPECT_FALSE(file_exists(pics + "/@_qzk_@.temp"));
}

// xdg-open outside GNOME, KDE and Xfce (openbox, LXQt, sway, i3: its
// generic mode) finds the entry as the type's default and runs its Exec
// line as it reads it: the launcher's path must come out whole.
TEST(Launcher, XdgOpenOutsideTheBigDesktopsOpensAPicture) {
    for (const char *need : {"/usr/bin/xdg-open", "/usr/bin/mimetype", "/usr/bin/update-mime-database"})
        if (access(need, X_OK) != 0) GTEST_SKIP() << need << " is not installed";
    std::string root = make_temp_dir("open-xdg");
    for (const char *sub : {"/share", "/share/applications", "/share/mime", "/share/mime/packages", "/config", "/pics"})
        mkdir((root + sub).c_str(), 0755);
    std::string entry = read_file(std::string(MV_BINARY_DIR) + "/morventa.desktop");
    EXPECT_NE(entry.find("\nExec=" + LAUNCHER + " %f\n"), std::string::npos) << entry;  // no quotes where none are needed
    write_file(root + "/share/applications/morventa.desktop", entry);
    write_file(root + "/share/mime/packages/morventa.xml", read_file(std::string(MV_SOURCE_DIR) + "/data/morventa.xml"));
    ASSERT_EQ(run_program("/usr/bin/update-mime-database", {root + "/share/mime"}, "", root).status, 0);
    write_file(root + "/config/mimeapps.list", "[Default Applications]\nimage/x-morventa-zq=morventa.desktop\n");
    write_file(root + "/pics/sunset.zq", read_file(MV_SAMPLE_ZQ));
    child_spec spec;
    spec.program = "/usr/bin/xdg-open";
    spec.args = {"pics/sunset.zq"};
    spec.input = "X\r";
    spec.cwd = root;
    spec.unset = {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION",
                  "KDE_SESSION_VERSION", "WAYLAND_DISPLAY"};
    // A display is named (xdg-open's generic mode runs desktop entries only
    // then); the editor itself runs headless.
    spec.env = {"DISPLAY=:0", "XDG_DATA_HOME=" + root + "/share", "XDG_DATA_DIRS=" + root + "/share:/usr/share",
                "XDG_CONFIG_HOME=" + root + "/config", "MORVENTA_OPEN_DIALOG=no"};
    child_result r = run_child(spec);
    EXPECT_NE(r.err.find("morventa: key input ended"), std::string::npos) << r.err;
    EXPECT_NE(read_file(root + "/pics/sunset.mml").find("G:FullPalette("), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(Launcher, TheTitleNamesTheScriptTheHelpAndQuitThenThatEnterEndsInEnglish) {
    std::string display, why;
    if (!shared_xvfb(&display, &why)) GTEST_SKIP() << why;
    std::string dir = make_temp_dir("title-en");
    write_file(dir + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    child_run run = start_background(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, dir,
                              {"DISPLAY=" + display, "LANG=en_US.UTF-8"},
                              {"MORVENTA_VIDEO", "SDL_VIDEODRIVER", "MORVENTA_SCALE", "WAYLAND_DISPLAY", "LC_ALL"},
                              dir + "/stdout", dir + "/stderr");
    unsigned long window = wait_window(display, "morventa - sample.zq", 15000, run.pid);
    if (!window) end_child(run, 0);
    ASSERT_NE(window, 0u) << read_file(dir + "/stderr");
    x_tool(display, XDOTOOL, {"windowfocus", std::to_string(window)});
    // Until Q the title says where the script goes and how to get help and quit.
    const std::string named = "morventa - sample.zq - script: " + dir + "/out.mml - ";
    EXPECT_EQ(wait_title(display, window, named + "? for help, Q to quit", 5000), named + "? for help, Q to quit");
    x_tool(display, XDOTOOL, {"key", "q"});
    EXPECT_EQ(wait_title(display, window, named + "press Enter to end", 15000), named + "press Enter to end");
    x_tool(display, XDOTOOL, {"key", "Return"});
    EXPECT_EQ(end_child(run, 15000), 0) << read_file(dir + "/stderr");
}

}  // namespace
