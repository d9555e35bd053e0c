// SPDX-License-Identifier: GPL-3.0-or-later
// The running screen and screens of one's own: the graphics block in our own
// memory (the running screen's until a shared segment is mapped, see
// posix/screen.cpp), the text plane, and the machine's start colours.
#include "platform/machine/screen.h"

#include "platform/machine/segment.h"
#include "platform/process/exit_work.h"

namespace {

constexpr gfx_block blank_gfx() {
    gfx_block g{};
    g.magic = GFX_MAGIC;
    g.version = GFX_VERSION;
    g.width = SCREEN_W;
    g.height = SCREEN_H;
    return g;
}

}  // namespace

gfx_block screen_private = blank_gfx();
machine pc98 = {{&screen_private, {}}};

void screen_default_registers(gfx_block *g) {
    // Register bits: 0 blue, 1 red, 2 green, 3 bright. Dark colours at level
    // 7, bright ones at 15, register 8 a grey.
    for (int n = 0; n < REG_COUNT; n++) {
        int level = (n & 8) ? REG_LEVEL_MAX : 7;
        g->regs[n][0] = (n & 2) ? level : 0;
        g->regs[n][1] = (n & 4) ? level : 0;
        g->regs[n][2] = (n & 1) ? level : 0;
    }
    g->regs[8][0] = g->regs[8][1] = g->regs[8][2] = 4;
}

screen screen_own(gfx_block *block) {
    *block = blank_gfx();
    return {block, {}};
}

void screen_segment_exit_steps(void) {
    exit_work_steps.segment_release = screen_release;
    exit_work_steps.segment_unlink = screen_unlink_name;
    exit_work_steps.segment_fault = screen_fix_fault;
}

machine machine_start(const machine &m) {
    machine fresh{{m.gfx, {}}};
    fresh.text.serial = m.text.serial;
    touch(&fresh.text);
    return fresh;
}

// Here, with the screen: the exit work and the console ask it without
// bringing the display calls into every program that starts the platform.
graphics_phase graphics_state(void) { return pc98.phase; }
void graphics_state_set(graphics_phase ph) { pc98.phase = ph; }
