// SPDX-License-Identifier: GPL-3.0-or-later
// Installation and the Debian package: cmake --install into a DESTDIR under
// a prefix of its own gives every file, the installed morventa runs on the
// installed sample with the installed zq.exe from its own folder, and the
// desktop entry's launcher works; cpack builds a .deb with the same files and
// its dependencies, which lintian passes without an error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char PREFIX[] = "/opt/morventa-test";

std::vector<std::string> man_pages(void) {
    run_result r = run_program("/bin/sh", {"-c", "cd \"$0\" && ls *.1", std::string(MV_SOURCE_DIR) + "/docs/man"},
                               "", "/");
    std::vector<std::string> pages;
    for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        pages.push_back(r.out.substr(at, nl - at));
    return pages;
}

// The files every install holds, relative to the prefix.
std::vector<std::string> expected_files(void) {
    std::vector<std::string> files = {
        "bin/morventa", "bin/morventa-open", "bin/zq.exe", "bin/zqconv", "bin/fadeview", "share/morventa/sample.zq",
        "share/applications/morventa.desktop", "share/metainfo/io.github.morventa.morventa.metainfo.xml",
        "share/mime/packages/morventa.xml", "share/locale/en/LC_MESSAGES/morventa.mo",
        "share/thumbnailers/morventa.thumbnailer",
        "share/doc/morventa/copyright", "share/doc/morventa/NOTICES", MV_WINDOW_MODULE_FILE, MV_FADEVIEW_MODULE_FILE,
        MV_MEDIA_MODULE_FILE,
    };
    for (const char *size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        files.push_back(std::string("share/icons/hicolor/") + size + "/apps/morventa.png");
        files.push_back(std::string("share/icons/hicolor/") + size + "/mimetypes/image-x-morventa-zq.png");
    }
    files.push_back("share/icons/hicolor/scalable/apps/morventa.svg");
    files.push_back("share/icons/hicolor/scalable/mimetypes/image-x-morventa-zq.svg");
    for (const std::string &page : man_pages()) files.push_back("share/man/man1/" + page + ".gz");
    return files;
}

TEST(Install, DestdirInstallRunsHeadlessOnTheInstalledSample) {
    std::string dest = make_temp_dir("install-dest");
    run_result in = run_program(MV_CMAKE_COMMAND, {"--install", MV_BINARY_DIR, "--prefix", PREFIX}, "", dest,
                                {"DESTDIR=" + dest}, 300);
    ASSERT_EQ(in.status, 0) << in.out << in.err;
    const std::string root = dest + PREFIX;
    for (const std::string &f : expected_files()) EXPECT_TRUE(file_exists(root + "/" + f)) << f;
    for (const char *prog : {"morventa", "morventa-open", "zq.exe", "zqconv", "fadeview"})
        EXPECT_EQ(access((root + "/bin/" + prog).c_str(), X_OK), 0) << prog;

    // The installed morventa on a copy of the installed sample, PATH leading
    // nowhere: the displayer comes from morventa's own folder. The screen is
    // the one the build tree's programs show.
    std::vector<std::string> env = {"PATH=/nonexistent", "MORVENTA_SCREENSHOT=shot.png"};
    std::string work = make_temp_dir("install-run"), ref = make_temp_dir("install-ref");
    write_file(work + "/sample.zq", read_file(root + "/share/morventa/sample.zq"));
    write_file(ref + "/sample.zq", read_file(MV_SAMPLE_ZQ));
    run_result r = run_program(root + "/bin/morventa", {"-msample.zq", "-oout.mml"}, "X\r", work, env);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "morventa: key input ended\n");
    run_result b = run_program(MV_MORVENTA_BIN, {"-msample.zq", "-oout.mml"}, "X\r", ref, env);
    EXPECT_EQ(b.status, 3) << b.err;
    EXPECT_FALSE(read_file(work + "/shot.png").empty());
    EXPECT_EQ(read_file(work + "/shot.png"), read_file(ref + "/shot.png"));
    EXPECT_EQ(read_file(work + "/out.mml"), read_file(ref + "/out.mml"));

    // The installed morventa finds its English catalogue in share/locale.
    run_result en = run_program(root + "/bin/morventa", {}, "", work,
                                {"PATH=/nonexistent", "LC_ALL=", "LANG=en_US.UTF-8", "MORVENTA_TEXT_DUMP=en.txt"});
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_NE(read_file(work + "/en.txt").find("Palette maker for Vek Ver2.03"), std::string::npos);

    // The metainfo names every program of the package.
    std::string meta = read_file(root + "/share/metainfo/io.github.morventa.morventa.metainfo.xml");
    for (const char *prog : {"morventa", "morventa-open", "zq.exe", "zqconv", "fadeview"})
        EXPECT_NE(meta.find(std::string("<binary>") + prog + "</binary>"), std::string::npos) << prog;

    // The installed morventa finds its window module in the library folder
    // (here no display answers it: the graphics start fails as without one).
    run_result w = run_program(root + "/bin/morventa", {"-msample.zq", "-ow.mml"}, "Q\r\r", work,
                               {"PATH=/nonexistent", "MORVENTA_VIDEO=window", "SDL_VIDEODRIVER=x11", "DISPLAY=:987654"});
    EXPECT_EQ(w.err.find("window module"), std::string::npos) << w.err;
    EXPECT_TRUE(file_exists(root + "/" MV_WINDOW_MODULE_FILE));

    // The installed fadeview on a fade that the installed morventa wrote.
    run_result fade = run_program(root + "/bin/morventa", {"-msample.zq", "-ofade.mml"}, "b04\rin\r", work, env);
    EXPECT_EQ(fade.status, 3) << fade.err;
    run_result list = run_program(root + "/bin/fadeview", {"--list", "fade.mml"}, "", work, env);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("in"), std::string::npos) << list.out;
    run_result gif = run_program(root + "/bin/fadeview", {"fade.mml", "-o", "fade.gif"}, "", work, env);
    EXPECT_EQ(gif.status, 0) << gif.err;
    EXPECT_EQ(read_file(work + "/fade.gif").substr(0, 6), "GIF89a");
    // Its window comes from its module in the library folder (no display answers here).
    run_result window = run_program(root + "/bin/fadeview", {"fade.mml"}, "", work,
                                    {"SDL_VIDEODRIVER=x11", "DISPLAY=:987654"});
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.err.find("window module"), std::string::npos) << window.err;
    EXPECT_NE(window.err.find("no display"), std::string::npos) << window.err;

    // The desktop entry opens pictures through the installed launcher; with
    // no picture the launcher makes a folder of the user's own with the
    // sample in it (~/morventa, with no pictures or documents folder) and
    // starts the editor there (headless: to the end of input).
    std::string entry = read_file(root + "/share/applications/morventa.desktop");
    EXPECT_NE(entry.find("\nExec=" + std::string(PREFIX) + "/bin/morventa-open %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=image/x-morventa-zq;\n"), std::string::npos) << entry;
    std::string home = make_temp_dir("install-home");
    run_result d = run_program(root + "/bin/morventa-open", {}, "", home, {"HOME=" + home, "XDG_DATA_HOME="});
    EXPECT_EQ(d.status, 3) << d.err;
    EXPECT_TRUE(read_file(home + "/morventa/sample.zq") == read_file(root + "/share/morventa/sample.zq"));

    for (auto check : {std::vector<std::string>{"/usr/bin/desktop-file-validate",
                                                root + "/share/applications/morventa.desktop"},
                       std::vector<std::string>{"/usr/bin/appstreamcli", "validate", "--no-net",
                                                root + "/share/metainfo/io.github.morventa.morventa.metainfo.xml"}}) {
        if (access(check[0].c_str(), X_OK) != 0) continue;
        run_result v = run_program(check[0], {check.begin() + 1, check.end()}, "", dest);
        EXPECT_EQ(v.status, 0) << check[0] << "\n" << v.out << v.err;
    }
}

std::vector<std::string> lines_of(const std::string &s) {
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(s.substr(at, nl - at));
    return lines;
}

TEST(Package, DebHoldsTheFilesAndDeclaresItsDependencies) {
    if (access("/usr/bin/dpkg-deb", X_OK) != 0 || access("/usr/bin/dpkg-shlibdeps", X_OK) != 0)
        GTEST_SKIP() << "dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed";
    std::string out = make_temp_dir("package");
    run_result p = run_program(MV_CPACK_COMMAND, {"-G", "DEB", "--config", std::string(MV_BINARY_DIR) + "/CPackConfig.cmake",
                                                  "-B", out},
                               "", out, {}, 300);
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    run_result ls = run_program("/bin/sh", {"-c", "ls \"$0\"/*.deb", out}, "", out);
    std::vector<std::string> debs = lines_of(ls.out);
    ASSERT_EQ(debs.size(), 1u) << ls.out;
    const std::string deb = debs[0];
    EXPECT_NE(deb.find("/morventa_"), std::string::npos) << deb;

    run_result contents = run_program("/usr/bin/dpkg-deb", {"-c", deb}, "", out);
    ASSERT_EQ(contents.status, 0) << contents.err;
    for (const std::string &f : expected_files())
        EXPECT_NE(contents.out.find(" ./usr/" + f + "\n"), std::string::npos) << f;
    // Of the library folder, only the modules (the windows', zqconv's
    // decoders beside them, one a format) and the folders above them.
    const std::string module = std::string("./usr/") + MV_WINDOW_MODULE_FILE;
    const std::string fadeview_module = std::string("./usr/") + MV_FADEVIEW_MODULE_FILE;
    const std::string media = std::string("./usr/") + MV_MEDIA_MODULE_FILE;
    const std::string module_dir = module.substr(0, module.rfind('/') + 1);
    std::vector<std::string> decoders;
    for (const char *codec : {"jpeg", "webp", "tiff", "gif"}) decoders.push_back(module_dir + "zqconv-" + codec + ".so");
    for (const std::string &d : decoders) EXPECT_NE(contents.out.find(" " + d + "\n"), std::string::npos) << d;
    for (const std::string &line : lines_of(contents.out)) {
        size_t at = line.find(" ./usr/lib");
        if (at == std::string::npos) continue;
        std::string path = line.substr(at + 1);
        bool allowed = path == module || path == fadeview_module || path == media ||
                       std::find(decoders.begin(), decoders.end(), path) != decoders.end() ||
                       (path.back() == '/' && module.compare(0, path.size(), path) == 0);
        EXPECT_TRUE(allowed) << line;
    }
    bool has_fadeview = contents.out.find(" ./usr/bin/fadeview\n") != std::string::npos;

    run_result fields = run_program("/usr/bin/dpkg-deb", {"-f", deb, "Package", "Depends", "Recommends", "Description"},
                                    "", out);
    ASSERT_EQ(fields.status, 0) << fields.err;
    std::vector<std::string> wanted = {"Package: morventa", "libsdl2-2.0-0", "libpng16-16", "libfreetype6",
                                       "libimagequant0", "libjpeg62-turbo", "libwebp7", "libtiff6", "libgif7", "Recommends: xfonts-shinonome, xfonts-unifont", "zqconv", "fadeview"};
    EXPECT_TRUE(has_fadeview);
    for (const std::string &w : wanted) EXPECT_NE(fields.out.find(w), std::string::npos) << w << "\n" << fields.out;

    if (access("/usr/bin/lintian", X_OK) == 0) {
        // lintian's own temporary files in the test's folder too.
        const std::vector<std::string> lintian_env = {"TMPDIR=" + out};
        run_result l = run_program("/usr/bin/lintian", {"--fail-on", "error,warning", "--suppress-tags",
                                                        "initial-upload-closes-no-bugs", deb},
                                   "", out, lintian_env, 300);
        EXPECT_EQ(l.status, 0) << l.out << l.err;
        // Built with the distribution's hardening flags: not even an informational tag
        // (the sanitizer and fuzz builds go without them).
        if (!MV_HARDENED) return;
        run_result info = run_program("/usr/bin/lintian", {"-I", "--tags",
                                                           "hardening-no-bindnow,hardening-no-fortify-functions,"
                                                           "hardening-no-pie,hardening-no-relro",
                                                           deb},
                                      "", out, lintian_env, 300);
        EXPECT_EQ(info.out.find("hardening-"), std::string::npos) << info.out;
    }
}

}  // namespace
