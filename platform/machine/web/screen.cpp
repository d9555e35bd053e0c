// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated screen's graphics block in the page: one module, so the block
// stays in our own memory (../screen.cpp) and the displayer linked in beside
// us draws into it. The environment names the in-page screen, so that the
// displayer's look-up of the running screen finds it.
#include "platform/machine/screen.h"

#include <cstdlib>
#include <cstring>

#include "platform/machine/segment.h"
#include "platform/process/exit_work.h"

namespace {

constexpr const char PAGE_SCREEN[] = "page";  // the name the displayer is given
bool made;      // screen_init ran: the in-page screen exists
bool attached;  // a displayer's attach, undone by its release

}  // namespace

int screen_init(void) {
    if (made) return 0;
    made = true;
    setenv(GFX_SHM_ENV, PAGE_SCREEN, 1);
    platform_exit_hook();
    return 0;
}

int screen_attach_shm(const char *name) {
    if (!made || !name || std::strcmp(name, PAGE_SCREEN) != 0 || attached) return -1;
    attached = true;
    return 0;
}

void screen_unlink_name(void) {}

void screen_check_segment(void) {}

bool screen_fix_fault(const void *) { return false; }

void screen_release(void) {
    // The displayer's release leaves the screen as it is: it is ours too.
    attached = false;
}

const char *screen_shm_name(void) { return made ? PAGE_SCREEN : ""; }
