// SPDX-License-Identifier: GPL-3.0-or-later
// What the zqconv tests share: reading a picture it wrote, and the shape of
// a refusal (status 1, one line on standard error).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/test_support.h"
#include "zq/zq_png.h"

inline std::unique_ptr<zq_picture> read_zq(const std::string &path) {
    auto pic = std::make_unique<zq_picture>();
    std::string error;
    if (!zq_from_bytes(read_file(path), pic.get(), &error)) {
        ADD_FAILURE() << path << ": " << error;
        return nullptr;
    }
    return pic;
}

inline bool one_line_refusal(const run_result &r) {
    return r.status == 1 && r.err.rfind("zqconv: ", 0) == 0 &&
           std::count(r.err.begin(), r.err.end(), '\n') == 1 && r.err.back() == '\n';
}
