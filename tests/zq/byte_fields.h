// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the bytes of a file's fields, for the tests that write headers.
#pragma once
#include <cstdint>
#include <string>

// v in its lowest `bytes` bytes, least significant first.
inline std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int k = 0; k < bytes; k++) s.push_back(static_cast<char>(v >> (8 * k)));
    return s;
}

// The same, most significant first.
inline std::string be(uint32_t v, int bytes) {
    std::string s;
    for (int k = bytes - 1; k >= 0; k--) s.push_back(static_cast<char>(v >> (8 * k)));
    return s;
}
