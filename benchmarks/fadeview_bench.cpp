// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's GIF output of a black-in over the sample picture, 16 and 999
// frames as morventa writes them: the script read, the picture decoded, the
// frames planned, coded and written (to /dev/null).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fadeview/gif_out.h"
#include "picture/zq_format.h"

namespace {

std::vector<uint8_t> sample_file(void) {
    std::vector<uint8_t> b;
    if (std::FILE *f = std::fopen(MV_SAMPLE_ZQ, "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return b;
}

// A black-in to pic's palette in n frames, plain form: level i of n - 1
// is t * i / (n - 1), truncated, as the transition writer computes it.
std::string black_in(const zq_picture &pic, int n) {
    std::string s = "c:=========== Morventa Ver2.03   Present By.Zorvik ===========;\r\nc:in;\r\n"
                    "G:GRAPHIC-SWITCH(0);\r\ng:zq(sample.zq);\r\n";
    const char *d = "0123456789ABCDEF";
    for (int i = 0; i < n; i++) {
        std::string f;
        for (int k = 0; k < 16; k++)
            for (int c : {1, 0, 2}) {
                int t = pic.palette[k][c] > 15 ? 15 : pic.palette[k][c];
                f += d[t * i / (n - 1)];
            }
        s += "G:FullPalette(" + f + ");\r\n";
        if (i == 0) s += "G:GRAPHIC-SWITCH(1);\r\n";
        s += "p:r,r,r,r,r,r;\r\n";
    }
    return s;
}

void BM_fadeview_gif(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<uint8_t> pic = sample_file();
    static zq_picture decoded;
    std::string why;
    if (!zq_decode(pic.data(), pic.size(), &decoded, &why)) {
        state.SkipWithError(("no sample picture: " + why).c_str());
        return;
    }
    const std::string text = black_in(decoded, n);
    std::FILE *sink = std::fopen("/dev/null", "wb");
    if (!sink) {
        state.SkipWithError("no /dev/null");
        return;
    }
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
BENCHMARK(BM_fadeview_gif)->Name("fadeview_gif")->Arg(16)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
