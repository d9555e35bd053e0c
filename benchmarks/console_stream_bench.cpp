// SPDX-License-Identifier: GPL-3.0-or-later
// The console interpreter on a long byte stream (1 MiB of what the program
// writes: readouts full of escape sequences, help lines of double-byte text
// that scroll, field echo with backspaces, lines that wrap at column 80),
// fed whole, and again through conio_write in the program's write sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/conio.h"
#include "platform/machine/screen.h"

namespace {

constexpr size_t STREAM_BYTES = 1u << 20;

// The pieces, each one console write, with LF line ends as the core writes them.
const std::vector<std::string> &stream_pieces(void) {
    static std::vector<std::string> pieces;
    if (!pieces.empty()) return pieces;
    std::string readout = "\x1b[37m\x1b[24;1H";
    for (int j = 0; j < 16; j++) {
        if (j == 5) readout += "\x1b[33m";
        readout += "F0A\x1b[37m";
    }
    readout += "\x1b[0K";
    // "\n     4 or 6 : 変更するパレットのパレット番号を選択します（黄色く表示）"
    const std::string help =
        "\n     4 or 6 : \x95\xCF\x8DX\x82\xB7\x82\xE9\x83p\x83\x8C\x83" "b\x83g\x82\xCC\x83p\x83\x8C\x83"
        "b\x83g\x94\xD4\x8D\x86\x82\xF0\x91I\x91\xF0\x82\xB5\x82\xDC\x82\xB7\x81i\x89\xA9\x90"
        "F\x82\xAD\x95\\\x8E\xA6\x81j";
    // A name typed, a character taken back, the row cleared: the line field.
    const std::string field = "\x1b[24;1H\x1b[0Kpicture\x82\xa0.zq\b \b\b\b  \b\b";
    // 81 bytes of text, the last a double-byte pair that would straddle column 80.
    const std::string wrapping = std::string(79, 'x') + "\x81\xa0";
    size_t total = 0;
    for (int k = 0; total < STREAM_BYTES; k++) {
        const std::string &p = k % 8 == 7 ? help : k % 8 == 6 ? field : k % 8 == 5 ? wrapping : readout;
        pieces.push_back(p);
        total += p.size() + static_cast<size_t>(std::count(p.begin(), p.end(), '\n'));
    }
    return pieces;
}

// The whole stream as the interpreter receives it: each LF as CR LF.
const std::string &stream_bytes(void) {
    static std::string bytes;
    if (bytes.empty())
        for (const std::string &p : stream_pieces())
            for (char c : p) {
                if (c == '\n') bytes += '\r';
                bytes += c;
            }
    return bytes;
}

void BM_text_feed_long_stream(benchmark::State &state) {
    const std::string &s = stream_bytes();
    text_plane tp{};
    text_reset(&tp);
    for (auto _ : state) {
        text_feed(&tp, reinterpret_cast<const uint8_t *>(s.data()), s.size());
        benchmark::DoNotOptimize(tp.cell[0][0]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_text_feed_long_stream)->Unit(benchmark::kMicrosecond);

// Through conio_write: the LF translation, the log check, the change notice.
void BM_conio_write_long_stream(benchmark::State &state) {
    const std::vector<std::string> &pieces = stream_pieces();
    for (auto _ : state)
        for (const std::string &p : pieces) conio_write(p.data(), p.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream_bytes().size()));
}
BENCHMARK(BM_conio_write_long_stream)->Unit(benchmark::kMicrosecond);

}  // namespace
