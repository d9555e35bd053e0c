// SPDX-License-Identifier: GPL-3.0-or-later
// zqconv --quantize on a 640 x 400 truecolour PNG (goal: at most 150 ms):
// the import from bytes in memory (decode, quantize, encode), and the whole
// command as a user runs it, from the file on disk to the picture written.
#include <benchmark/benchmark.h>
#include <png.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture/png_import.h"

// Both benchmarks work on one synthetic image that photo_png makes and keeps. The first calls the
// importer and encoder directly, while the second writes the PNG to a temporary folder and starts
// the converter as a child process once per iteration, waiting for it to end. Real time is
// reported because a child's work does not show in the benchmark process's own CPU time.
extern char **environ;

namespace {

// Smooth hues with a little noise, as a photograph has.
const std::vector<uint8_t> &photo_png(void) {
    static std::vector<uint8_t> png;
    // The image is built on the first call only, and both callers fetch it before their timed
    // loops.
    if (!png.empty()) return png;
    const int w = 640, h = 400;
    std::vector<uint8_t> rgb;
    uint32_t seed = 1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The fixed seed and the wrapping 32-bit arithmetic give the same pixels on every run.
            // The upper bits modulo 9 give 0..8, so the noise is -4..4, one value shared by the
            // pixel's three channels.
            seed = seed * 1103515245u + 12345u;
            int noise = static_cast<int>((seed >> 16) % 9) - 4;
            double fx = x / double(w), fy = y / double(h);
            int c[3] = {int(128 + 110 * std::sin(fx * 5 + fy * 2)), int(128 + 110 * std::cos(fy * 4 - fx)),
                        int(40 + 180 * fx * fy)};
            for (int &v : c) rgb.push_back(static_cast<uint8_t>(std::min(255, std::max(0, v + noise))));
        }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size needed. The second call fills the buffer
    // and sets size to the bytes written, to which the vector is then cut.
    png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr);
    png.resize(size);
    png_image_write_to_memory(&img, png.data(), &size, 0, rgb.data(), 0, nullptr);
    png.resize(size);
    return png;
}

void BM_zqconv_quantize_in_memory(benchmark::State &state) {
    const std::vector<uint8_t> &png = photo_png();
    auto pic = std::make_unique<zq_picture>();
    png_import_options opt;
    opt.quantize = true;
    for (auto _ : state) {
        png_import_result r;
        if (!png_import(png.data(), png.size(), opt, pic.get(), &r)) state.SkipWithError(r.message.c_str());
        std::vector<uint8_t> zq = zq_encode(*pic);
        benchmark::DoNotOptimize(zq.data());
    }
}
BENCHMARK(BM_zqconv_quantize_in_memory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_zqconv_quantize_command(benchmark::State &state) {
    char dir[] = "/tmp/morventa-zqconv-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(dir) + "/photo.png", out = std::string(dir) + "/photo.zq";
    FILE *f = std::fopen(in.c_str(), "wb");
    const std::vector<uint8_t> &png = photo_png();
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Applies to the child alone: its standard output is dropped, while its error messages still
    // appear.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        // posix_spawn wants writable char pointers, so the arguments are held in local strings
        // that outlive the call.
        std::string a0 = MV_ZQCONV_BIN, a1 = "--quantize";
        std::string a2 = in, a3 = out;
        char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
        pid_t pid;
        int status = -1;
        // A raw status of 0 means a normal exit with code 0, so a non-zero exit code or a death by
        // signal ends the run.
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            status != 0) {
            state.SkipWithError("zqconv failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    // The files go first, since rmdir removes only an empty folder.
    unlink(out.c_str());
    unlink(in.c_str());
    rmdir(dir);
}
BENCHMARK(BM_zqconv_quantize_command)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
