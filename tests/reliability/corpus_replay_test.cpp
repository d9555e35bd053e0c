// SPDX-License-Identifier: GPL-3.0-or-later
// Every committed fuzz corpus file, replayed through its target's own checks
// in the normal build (and so under the sanitizers in the sanitizer build).
// The targets' sources are built in here with their entry points renamed; a
// failed property aborts with the input's name. The PNG corpus and PngSuite
// also go through the built zqconv: a refusal is one line and leaves no
// output, and the memory it may take is bounded.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#define LLVMFuzzerTestOneInput fuzz_one_console
#include "fuzz/fuzz_console.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_number_field
#include "fuzz/fuzz_number_field.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_line_field
#include "fuzz/fuzz_line_field.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_options
#include "fuzz/fuzz_options.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_rgb_palette
#include "fuzz/fuzz_rgb_palette.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_zq_palette
#include "fuzz/fuzz_zq_palette.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_zq_decode
#include "fuzz/fuzz_zq_decode.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_png_import
#include "fuzz/fuzz_png_import.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzz_one_palette_formats
#include "fuzz/fuzz_palette_formats.cpp"
#undef LLVMFuzzerTestOneInput
#include "reliability/reliability_support.h"
#include "support/test_support.h"

namespace {

constexpr long PNG_IMPORT_RSS_MAX_KB = 256 * 1024;  // far above what a 640 x 400 picture needs

std::vector<std::string> files_in(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string corpus_dir(const char *target) {
    return std::string(MV_SOURCE_DIR) + "/fuzz/corpus/" + target;
}

// Each file of the target's corpus through the target, in a buffer of its
// exact size so that a read past the input shows.
void replay(const char *target, int (*one)(const uint8_t *, size_t)) {
    std::vector<std::string> files = files_in(corpus_dir(target));
    ASSERT_FALSE(files.empty()) << "no corpus for " << target;
    for (const std::string &f : files) {
        std::string bytes = read_file(f);
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        fuzz_current_input = f.c_str();
        one(exact.data(), exact.size());
        fuzz_current_input = "";
    }
}

struct target_case {
    const char *name;
    int (*one)(const uint8_t *, size_t);
};

const target_case TARGETS[] = {
    {"console", fuzz_one_console},
    {"number_field", fuzz_one_number_field},
    {"line_field", fuzz_one_line_field},
    {"options", fuzz_one_options},
    {"rgb_palette", fuzz_one_rgb_palette},
    {"zq_palette", fuzz_one_zq_palette},
    {"zq_decode", fuzz_one_zq_decode},
    {"png_import", fuzz_one_png_import},
    {"palette_formats", fuzz_one_palette_formats},
};

}  // namespace

TEST(CorpusReplay, EveryCorpusFileKeepsItsTargetsProperties) {
    for (const target_case &t : TARGETS) {
        SCOPED_TRACE(t.name);
        replay(t.name, t.one);
    }
}

TEST(CorpusReplay, ZqconvRefusesEveryPngInOneLineOrConvertsInBoundedMemory) {
    std::string dir = make_temp_dir("png-replay");
    std::vector<std::string> files = files_in(corpus_dir("png_import"));
    ASSERT_FALSE(files.empty());
    for (const std::string &f : files_in(std::string(MV_TESTDATA) + "/pngsuite/png")) files.push_back(f);
    const std::string in = dir + "/in.png", out = dir + "/out.zq";
    for (const std::string &f : files) {
        SCOPED_TRACE(f);
        std::string raw = read_file(f);
        std::string bytes = png_import_input(reinterpret_cast<const uint8_t *>(raw.data()), raw.size());
        fuzz_current_input = f.c_str();
        png_import_check(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        fuzz_current_input = "";

        unlink(out.c_str());
        write_file(in, bytes);
        child_spec spec;
        spec.program = MV_ZQCONV_BIN;
        spec.args = {in, out};
        child_result r = run_child(spec);
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
        if (r.status == 1) {
            EXPECT_TRUE(r.err.rfind("zqconv: ", 0) == 0 && r.err.find('\n') == r.err.size() - 1) << r.err;
            EXPECT_FALSE(file_exists(out));
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(file_exists(out));
        }
        EXPECT_LT(r.max_rss_kb, PNG_IMPORT_RSS_MAX_KB)
            << bytes.size() << " bytes made zqconv take " << r.max_rss_kb / 1024 << " MB";
    }
    std::filesystem::remove_all(dir);
}
