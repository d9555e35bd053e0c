// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's GIF output of a fade over a full 640 x 400 picture: the script
// read, the picture decoded, its image compressed once and every frame
// written with its own colour table (goals: 16 frames at most 20 ms, 999
// frames at most 500 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/bench_pictures.h"
#include "picture/zq_format.h"
#include "fadeview/gif_out.h"

namespace {

// A full picture whose pixels change every few columns and rows.
const std::vector<uint8_t> &picture_file(void) {
    static const std::vector<uint8_t> bytes =
        full_picture_bytes([](int x, int y) { return static_cast<uint8_t>(((x / 7) ^ (y / 5)) & 15); });
    return bytes;
}

// A black-in of n frames in the plain form, as morventa writes it.
std::string fade_script(int n) {
    std::string s = "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\r\nc:in;\r\n"
                    "G:GRAPHIC-SWITCH(0);\r\ng:zq(bench.zq);\r\n";
    const char *d = "0123456789ABCDEF";
    for (int i = 0; i < n; i++) {
        std::string f;
        for (int k = 0; k < 48; k++) f += d[(k % 16) * i / (n - 1)];
        s += "G:FullPalette(" + f + ");\r\n";
        if (i == 0) s += "G:GRAPHIC-SWITCH(1);\r\n";
        s += "p:r,r,r,r,r,r;\r\n";
    }
    return s;
}

void BM_fadeview_gif(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = fade_script(n);
    const std::vector<uint8_t> &pic = picture_file();
    std::FILE *sink = std::fopen("/dev/null", "wb");
    if (!sink) {
        state.SkipWithError("no /dev/null");
        return;
    }
    std::string why;
    for (auto _ : state) {
        fv_script s;
        fv_read_script(reinterpret_cast<const uint8_t *>(text.data()), text.size(), &s);
        fv_pictures p;
        p.by_index.push_back(std::make_unique<zq_picture>());
        zq_decode(pic.data(), pic.size(), p.by_index[0].get(), &why);
        if (!fv_write_gif_stream(sink, s, p, 0, static_cast<int>(s.frames.size()), fv_gif_options{50, true}, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        std::fflush(sink);
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_fadeview_gif)->Name("fadeview_gif")->Arg(16)->Arg(999)->Unit(benchmark::kMillisecond);

}  // namespace
