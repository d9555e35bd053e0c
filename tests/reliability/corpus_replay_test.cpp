// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG import's corpus and PngSuite through the built zqconv, after the
// import's own properties in memory: a refusal is one line and leaves no
// output, and the memory a conversion may take is bounded. (Each fuzz
// target's corpus is replayed by its own test, fuzz_corpus.NAME.)
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/png_import_check.h"
#include "reliability/reliability_support.h"
#include "support/test_support.h"

namespace {

constexpr long PNG_IMPORT_RSS_MAX_KB = 256 * 1024;  // far above what a 640 x 400 picture needs

// The files of dir by their paths, sorted.
std::vector<std::string> files_in(const std::string &dir) {
    std::vector<std::string> paths;
    for (const std::string &name : names_in(dir))
        if (name[0] != '.') paths.push_back(dir + "/" + name);
    return paths;
}
std::string corpus_dir(const char *target) {
    return std::string(MV_SOURCE_DIR) + "/fuzz/corpus/" + target;
}

}  // namespace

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
