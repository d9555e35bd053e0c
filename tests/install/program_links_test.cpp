// SPDX-License-Identifier: GPL-3.0-or-later
// What the tools carry: zqconv and fadeview are built from the picture
// module, the script's text and the emulated machine, never from the
// editor, its console or its display calls. What morventa and zq.exe map
// at start: no picture, font or window library until one is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

// The names a program defines, demangled and without their parameters.
std::set<std::string> defined_names(const std::string &program) {
    run_result r = run_program("/bin/sh", {"-c", "exec nm -C --defined-only \"$0\"", program}, "", "");
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // "ADDRESS T name(args)"
        size_t at = line.find(' ', line.find(' ') + 1);
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 1);
        names.insert(name.substr(0, name.find('(')));
    }
    return names;
}

TEST(ProgramLinks, ZqconvAndFadeviewCarryNoEditorCode) {
    // The editor (app, palette model, console, menu bar, key loop, script
    // writers) and the editor's seams: console bytes, keys, DOS processes,
    // the display calls.
    const char *const editor[] = {
        "run_editor", "draw_menu_bar", "show_readout", "input_line", "input_number", "con_clear_readout",
        "write_snapshot", "write_transition", "open_script_for_append", "script_palette_field", "apply_palette",
        "editor", "slot_map", "app_read_options", "app_main", "getch", "test_key_push", "conio_write",
        "conio_printf", "spawnlp", "initgraph", "closegraph", "setrgbpalette", "getimage", "putimage",
    };
    for (const std::string &program : {std::string(MV_ZQCONV_BIN), std::string(MV_BINARY_DIR) + "/fadeview"}) {
        SCOPED_TRACE(program);
        std::set<std::string> names = defined_names(program);
        // The symbols are there to be read: the program's own code is found.
        ASSERT_TRUE(names.count("main")) << "no symbol table";
        ASSERT_TRUE(names.count("zq_decode") || names.count("fv_read_script"));
        for (const char *name : editor) EXPECT_FALSE(names.count(name)) << name;
    }
}

// The libraries a shared object or program names in its dynamic section.
std::string needed_libraries(const std::string &file) {
    run_result r = run_program("/bin/sh", {"-c", "exec readelf -d \"$0\"", file}, "", "");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line))
        if (line.find("(NEEDED)") != std::string::npos) out += line.substr(line.find('[')) + "\n";
    return out;
}

const char *const MEDIA_LIBRARIES[] = {"libpng", "libfreetype", "libbrotli", "libz.", "libSDL2"};

TEST(ProgramLinks, MorventaAndTheDisplayerLinkNoPictureFontOrWindowLibrary) {
    for (const std::string &program : {std::string(MV_MORVENTA_BIN), std::string(MV_ZQ_BIN)}) {
        SCOPED_TRACE(program);
        std::string needed = needed_libraries(program);
        ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
        for (const char *lib : MEDIA_LIBRARIES) EXPECT_EQ(needed.find(lib), std::string::npos) << needed;
    }
    // The module they load for glyphs and screenshots holds them.
    std::string module = needed_libraries(std::string(MV_BINARY_DIR) + "/morventa-media.so");
    EXPECT_NE(module.find("libpng"), std::string::npos) << module;
    EXPECT_NE(module.find("libfreetype"), std::string::npos) << module;
}

// A headless session waiting for its first key, after the displayer's run:
// neither the media module nor a library under it is mapped.
TEST(ProgramLinks, APlainSessionMapsNoPictureOrFontLibrary) {
    std::string dir = make_temp_dir("links");
    write_file(dir + "/pic.zq", read_file(MV_SAMPLE_ZQ));
    std::string maps;
    child_spec spec;
    spec.program = MV_MORVENTA_BIN;
    spec.args = {"-mpic", "-oout.mml"};
    spec.cwd = dir;
    // Blocked reading standard input: the first key wait.
    int pid = 0;
    auto waits_for_a_key = [&] { return in_key_wait(pid); };
    spec.stages = {{"", nullptr, [&](int p) { pid = p; }},
                   {"", waits_for_a_key, [&](int p) { maps = read_file("/proc/" + std::to_string(p) + "/maps"); }},
                   {"q\r", nullptr, nullptr}};
    child_result r = run_child(spec);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(maps.find("morventa"), std::string::npos);
    EXPECT_EQ(maps.find("morventa-media"), std::string::npos);
    for (const char *lib : MEDIA_LIBRARIES) EXPECT_EQ(maps.find(lib), std::string::npos) << lib;
    std::filesystem::remove_all(dir);
}

// Without the media module a screenshot cannot be written, and says so; the
// session itself goes on as ever.
TEST(ProgramLinks, WithoutTheMediaModuleTheSessionGoesOnAndTheScreenshotIsTold) {
    namespace fs = std::filesystem;
    std::string dir = make_temp_dir("nomedia");
    fs::copy_file(MV_MORVENTA_BIN, dir + "/morventa");
    fs::copy_file(MV_ZQ_BIN, dir + "/zq.exe");
    write_file(dir + "/pic.zq", read_file(MV_SAMPLE_ZQ));
    run_result r = run_program(dir + "/morventa", {"-mpic", "-oout.mml"}, "x\rq\r", dir,
                               {"PATH=/nonexistent", "MORVENTA_SCREENSHOT=" + dir + "/shot.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("morventa: the module morventa-media.so cannot be loaded: no morventa-media.so beside the "
                         "program\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("cannot write " + dir + "/shot.png"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir + "/out.mml").substr(0, 14), "G:FullPalette(");
    fs::remove_all(dir);
}

}  // namespace
