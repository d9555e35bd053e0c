// Composition of a whole 640 x 400 frame with text on it, both pixel formats.
#include "platform/compose.h"
#include "platform/screen.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A busy frame: every pixel's register varies, 16 distinct register colours,
// and text on every row (single-byte, half-width katakana, double-byte pairs).
void fill_frame() {
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) gfx->pixels[y][x] = (uint8_t)((x / 3 + y / 5) & 15);
    for (int i = 0; i < REG_COUNT; i++) {
        gfx->regs[i][0] = (uint8_t)i;
        gfx->regs[i][1] = (uint8_t)(15 - i);
        gfx->regs[i][2] = (uint8_t)((i * 7) & 15);
    }
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) text.cell[r][c] = {0x20, 37, CELL_SINGLE};
    const char line[] = "Palette 0:RGB=F00 \xb1\xb2\xb3 ";  // "... ｱｲｳ "
    for (int r = 0; r < TEXT_ROWS; r++) {
        int c = 0;
        for (const char *p = line; *p && c < TEXT_COLS; p++, c++)
            text.cell[r][c] = {(uint8_t)*p, (uint8_t)(31 + r % 7), CELL_SINGLE};
        for (int k = 0; k < 8 && c + 1 < TEXT_COLS; k++, c += 2) {  // □ and 亜
            text.cell[r][c] = {0x81, 33, CELL_LEAD};
            text.cell[r][c + 1] = {(uint8_t)(k & 1 ? 0xa0 : 0x9f), 33, CELL_TRAIL};
            if (k & 1) continue;
            text.cell[r][c].code = 0x88;
        }
    }
}

void BM_compose_frame(benchmark::State &state) {
    fill_frame();
    std::vector<uint8_t> out((size_t)SCREEN_W * SCREEN_H * 3);
    compose_rgb24(out.data());  // opens the fonts outside the measurement
    for (auto _ : state) {
        compose_rgb24(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_frame)->Unit(benchmark::kMicrosecond);

void BM_compose_frame_xrgb32(benchmark::State &state) {
    fill_frame();
    std::vector<uint32_t> out((size_t)SCREEN_W * SCREEN_H);
    compose_xrgb32(out.data(), SCREEN_W);
    for (auto _ : state) {
        compose_xrgb32(out.data(), SCREEN_W);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_frame_xrgb32)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The graphics plane alone: every cell blank.
void BM_compose_frame_no_text(benchmark::State &state) {
    fill_frame();
    for (int r = 0; r < TEXT_ROWS; r++)
        for (int c = 0; c < TEXT_COLS; c++) text.cell[r][c] = {0x20, 37, CELL_SINGLE};
    std::vector<uint8_t> out((size_t)SCREEN_W * SCREEN_H * 3);
    for (auto _ : state) {
        compose_rgb24(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_frame_no_text)->Unit(benchmark::kMicrosecond);
}  // namespace
