// SPDX-License-Identifier: GPL-3.0-or-later
// The script writers: a 999-frame transition appended to a file, in both
// forms (goal: at most 5 ms each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/dos/conio.h"
#include "platform/machine/key_queue.h"
#include "app/script_commands.h"
#include "script/text.h"
#include "settings/settings.h"

static void transition_999(benchmark::State &state) {
    setenv("MORVENTA_VIDEO", "headless", 1);
    char dir[] = "/tmp/mvbench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp dir");
        return;
    }
    std::string path = std::string(dir) + "/out.mml";
    // The benchmark argument, 0 or 1, picks the form written.
    editor.sync_mode = static_cast<int16_t>(state.range(0));
    for (int i = 0; i < PALETTE_SIZE; i++) editor.cur_palette[i] = PaletteEntry{15, static_cast<int16_t>(i), 7};
    // No Enter follows 999: input_number returns by itself once maxlen characters are typed, which
    // leaves "fade" and Enter for the comment prompt.
    static const unsigned char keys[] = "999fade\r";
    for (auto _ : state) {
        state.PauseTiming();
        // The writer appends, so without this the file would grow with every iteration.
        unlink(path.c_str());
        // Each run uses up its answers; the string's closing zero is not a key.
        key_queue_push(keys, sizeof keys - 1);
        state.ResumeTiming();
        write_transition(path.c_str(), "test.zq", BLACK_IN);
    }
    // rmdir removes only an empty directory, so the file goes first.
    unlink(path.c_str());
    rmdir(dir);
    editor.sync_mode = 0;
}
BENCHMARK(transition_999)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
