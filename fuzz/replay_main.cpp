// SPDX-License-Identifier: GPL-3.0-or-later
// A main for a fuzz target outside libFuzzer: runs the target once on every
// file named, or on every file of every folder named, in name order. Each
// input sits in a buffer of its exact size, so that a read past its end
// shows under the sanitizers; a failed property aborts with the input's
// name. The normal build links each target with this to replay its seed
// corpus as a test.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// The files under path: path itself when it is a file, else the folder's
// entries that do not begin with a dot, sorted.
static bool collect(const std::string &path, std::vector<std::string> *files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        files->push_back(path);
        return true;
    }
    DIR *d = opendir(path.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(path + "/" + e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    files->insert(files->end(), names.begin(), names.end());
    return true;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        if (!collect(argv[i], &files)) {
            std::fprintf(stderr, "%s: %s: cannot be read\n", argv[0], argv[i]);
            return 1;
        }
    if (files.empty()) {
        std::fprintf(stderr, "%s: no inputs\n", argv[0]);
        return 1;
    }
    for (const std::string &f : files) {
        bool exists = false;
        std::string bytes = fuzz_read_file(f.c_str(), &exists);
        if (!exists) {
            std::fprintf(stderr, "%s: %s: cannot be read\n", argv[0], f.c_str());
            return 1;
        }
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        fuzz_current_input = f.c_str();
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
        fuzz_current_input = "";
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
