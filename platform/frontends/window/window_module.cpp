// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the window module (morventa-window.so): the programs find the
// window frontend's table by this name after loading the module.
#include "platform/frontends/window/window.h"

extern "C" __attribute__((visibility("default"))) const frontend *morventa_window_frontend_v1(void) {
    return &window_frontend;
}
