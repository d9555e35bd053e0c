// SPDX-License-Identifier: GPL-3.0-or-later
// Platform hot path: what one level key costs below the core (the palette
// sent again, the readout reprinted through the console), and the raw
// speed of the console interpreter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/machine/screen.h"

namespace {

// The bytes of one readout reprint: attribute, cursor, 48 digits with the
// selected slot in yellow, erase to the end of the row.
std::string readout_bytes(int sel) {
    std::string s = "\x1b[37m\x1b[24;1H";
    for (int j = 0; j < 16; j++) {
        if (j == sel) s += "\x1b[33m";
        s += "F0A";
        s += "\x1b[37m";
    }
    s += "\x1b[0K";
    return s;
}

void BM_level_key_platform_work(benchmark::State &state) {
    std::string bytes[16];
    for (int j = 0; j < 16; j++) bytes[j] = readout_bytes(j);
    int k = 0;
    for (auto _ : state) {
        for (int i = 0; i < 16; i++) setrgbpalette(i, (k + i) & 15, i, 15 - i);
        conio_write(bytes[k & 15].data(), bytes[k & 15].size());
        k++;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes[0].size()));
}
BENCHMARK(BM_level_key_platform_work);

void BM_text_feed_text(benchmark::State &state) {
    std::string s;
    for (int i = 0; i < 40; i++) s += "Palette \x90\xb6\x90\xac tool \x81\xa0 line\r\n";
    text_plane tp{};
    text_reset(&tp);
    for (auto _ : state) text_feed(&tp, reinterpret_cast<const uint8_t *>(s.data()), s.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_text_feed_text);

}  // namespace
