// SPDX-License-Identifier: GPL-3.0-or-later
// The displayer's work on a full 640 x 400 picture: decoding the file held
// in memory, drawing it into a graphics plane, and the whole of it from the
// file on disk as zq.exe does it (goal: at most 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/bench_pictures.h"
#include "picture/zq_format.h"
#include "platform/dos/dos.h"
#include "platform/machine/screen.h"

namespace {

zq_picture picture;  // 256 KB each: kept out of the stack
gfx_block plane;
uint8_t file_bytes[ZQ_MAX_FILE_SIZE + 1];

// A full picture whose pixels change every few columns and rows, so that no
// row is a run of one value.
const std::vector<uint8_t> &full_picture_file(void) {
    static const std::vector<uint8_t> bytes =
        full_picture_bytes([](int x, int y) { return static_cast<uint8_t>((x / 3 + y / 2 + x * y) & 15); });
    return bytes;
}

void BM_zq_decode_full(benchmark::State &state) {
    const std::vector<uint8_t> &f = full_picture_file();
    for (auto _ : state) {
        bool ok = zq_decode(f.data(), f.size(), &picture, nullptr);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_zq_decode_full)->Unit(benchmark::kMicrosecond);

void BM_zq_draw_full(benchmark::State &state) {
    const std::vector<uint8_t> &f = full_picture_file();
    zq_decode(f.data(), f.size(), &picture, nullptr);
    for (auto _ : state) {
        zq_draw(picture, &plane);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_zq_draw_full)->Unit(benchmark::kMicrosecond);

// Open, read, decode, draw: what zq.exe does between its start and its end.
void BM_zq_show_full_from_file(benchmark::State &state) {
    char dir[] = "/tmp/mvbench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp dir");
        return;
    }
    std::string path = std::string(dir) + "/full.zq";
    const std::vector<uint8_t> &f = full_picture_file();
    dos_file *out = dos_fopen(path.c_str(), "wb");
    bool written = out && dos_fwrite(f.data(), 1, f.size(), out) == f.size();
    if (out && dos_fclose(out) != 0) written = false;
    if (!written) {
        state.SkipWithError("cannot write the picture");
    } else {
        for (auto _ : state) {
            dos_file *in = dos_fopen(path.c_str(), "rb");
            size_t n = in ? dos_fread(file_bytes, 1, sizeof file_bytes, in) : 0;
            if (in) dos_fclose(in);
            if (!zq_decode(file_bytes, n, &picture, nullptr)) {
                state.SkipWithError("the picture does not decode");
                break;
            }
            zq_draw(picture, &plane);
            benchmark::ClobberMemory();
        }
    }
    unlink(path.c_str());
    rmdir(dir);
}
BENCHMARK(BM_zq_show_full_from_file)->Unit(benchmark::kMicrosecond);

}  // namespace
