// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's key loop on a headless screen: level keys from the key queue,
// each with its refresh (the palette sent, the readout reprinted through the
// console interpreter), as run_editor does them.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/editor.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/machine/key_queue.h"

namespace {

constexpr int KEY_BATCH = 1024;  // level keys per run of the loop, then Q

// The headless screen opened once, as the program opens it.
void open_headless_screen(void) {
    static bool open;
    if (open) return;
    open = true;
    setenv("MORVENTA_VIDEO", "headless", 1);
    registerbgidriver(&PC98_DRIVER);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    graphresult();
}

// Red up, red down in turn: every key changes a register, not only the readout.
void BM_editor_level_keys(benchmark::State &state) {
    open_headless_screen();
    for (int i = 0; i < PALETTE_SIZE; i++) editor.cur_palette[i] = PaletteEntry{8, 8, 8};
    unsigned char keys[KEY_BATCH + 1];
    for (int i = 0; i < KEY_BATCH; i++) keys[i] = (i & 1) ? '1' : '7';
    keys[KEY_BATCH] = 'Q';
    for (auto _ : state) {
        key_queue_push(keys, sizeof keys);
        run_editor();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizeof keys));
}
BENCHMARK(BM_editor_level_keys)->Unit(benchmark::kMicrosecond);

}  // namespace
