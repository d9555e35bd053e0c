// SPDX-License-Identifier: GPL-3.0-or-later
// The script reader's fuzz target run over its seed corpus, so that the
// properties it checks hold in every test run, not only while fuzzing.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

#define LLVMFuzzerTestOneInput fuzz_one_fadeview_script
#include "fuzz/fuzz_fadeview_script.cpp"
#undef LLVMFuzzerTestOneInput

TEST(FadeviewFuzzCorpus, EverySeedKeepsTheReadersProperties) {
    std::string dir = std::string(MV_SOURCE_DIR) + "/fuzz/corpus/fadeview_script";
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    int seeds = 0;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string path = dir + "/" + e->d_name, bytes = read_file(path);
        fuzz_current_input = path.c_str();
        fuzz_one_fadeview_script(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        fuzz_current_input = "";
        seeds++;
    }
    closedir(d);
    EXPECT_GE(seeds, 6);
}
