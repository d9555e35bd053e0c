// SPDX-License-Identifier: GPL-3.0-or-later
// Composition of a whole 640 x 400 frame: with text on every row (both pixel
// formats), and the graphics plane alone.
#include "platform/machine/compose.h"
#include "platform/machine/screen.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

gfx_block bench_block;
screen bench;  // the benchmark's own screen, over bench_block

// A busy frame: the register changes every few pixels, 16 distinct register
// colours, and on every row single-byte text, half-width katakana and eight
// double-byte characters.
void fill_frame(bool with_text) {
    bench = screen_own(&bench_block);
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) bench.gfx->pixels[y][x] = (uint8_t)((x / 3 + y / 5) & 15);
    for (int i = 0; i < REG_COUNT; i++) {
        bench.gfx->regs[i][0] = (uint8_t)i;
        bench.gfx->regs[i][1] = (uint8_t)(15 - i);
        bench.gfx->regs[i][2] = (uint8_t)((i * 7) & 15);
    }
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) bench.text.cell[r][c] = {0x20, 37, CELL_SINGLE};
    if (!with_text) return;
    const char line[] = "Palette 0:RGB=F00 \xb1\xb2\xb3 ";  // "Palette 0:RGB=F00 ｱｲｳ "
    for (int r = 0; r < TEXT_ROWS; r++) {
        int c = 0;
        for (const char *p = line; *p; p++, c++)
            bench.text.cell[r][c] = {(uint8_t)*p, (uint8_t)(31 + r % 7), CELL_SINGLE};
        for (int k = 0; k < 8; k++, c += 2) {
            bool square = k & 1;  // □ 0x81A0, else 亜 0x889F
            bench.text.cell[r][c] = {(uint8_t)(square ? 0x81 : 0x88), 33, CELL_LEAD};
            bench.text.cell[r][c + 1] = {(uint8_t)(square ? 0xa0 : 0x9f), 33, CELL_TRAIL};
        }
    }
}

void BM_compose_frame(benchmark::State &state) {
    fill_frame(true);
    std::vector<uint8_t> out((size_t)SCREEN_W * SCREEN_H * 3);
    compose_rgb24(bench, out.data());  // opens the fonts outside the measurement
    for (auto _ : state) {
        compose_rgb24(bench, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_frame)->Unit(benchmark::kMicrosecond);

void BM_compose_frame_xrgb32(benchmark::State &state) {
    fill_frame(true);
    std::vector<uint32_t> out((size_t)SCREEN_W * SCREEN_H);
    compose_xrgb32(bench, out.data(), SCREEN_W);
    for (auto _ : state) {
        compose_xrgb32(bench, out.data(), SCREEN_W);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_frame_xrgb32)->Unit(benchmark::kMicrosecond);

void BM_compose_frame_no_text(benchmark::State &state) {
    fill_frame(false);
    std::vector<uint8_t> out((size_t)SCREEN_W * SCREEN_H * 3);
    for (auto _ : state) {
        compose_rgb24(bench, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_frame_no_text)->Unit(benchmark::kMicrosecond);

}  // namespace
