// SPDX-License-Identifier: GPL-3.0-or-later
// What the tools carry: zqconv and fadeview are built from the picture
// module, the script's text and the emulated machine, never from the
// editor, its console or its display calls.
#include <gtest/gtest.h>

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
        "run_editor", "draw_menu_bar", "show_readout", "input_line", "input_number", "clear_readout_row",
        "write_snapshot", "write_transition", "open_script_for_append", "palette_field", "apply_palette",
        "cur_palette", "org_palette", "parse_options", "morventa_main", "getch", "test_key_push", "con_write",
        "con_printf", "spawnlp", "initgraph", "closegraph", "setrgbpalette", "getimage", "putimage",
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

}  // namespace
