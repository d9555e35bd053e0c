// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of morventa: set up the emulated machine, then run the program.
// The two whole arguments --help and --version, each as the sole argument,
// are answered first, in UTF-8 on standard output, before any screen or
// picture; every other argument is the program's own.
#include <cstdio>

#include "app/morventa.h"
#include "platform/frontends/frontend_choice.h"
#include "platform/process/help_version.h"
#include "platform/dos/start.h"
#include "platform/process/platform.h"

static const char HOST_HELP_TEXT[] =
    "Usage: morventa -mPICTURE.zq -oSCRIPT.mml [-cCHANNELS] [-G]\n"
    "       morventa --help | --version\n"
    "\n"
    "Palette tool for Vek scripts: shows a ZQ picture on an emulated PC-9801\n"
    "screen, lets you change its 16 colours, and appends palette snapshots and\n"
    "fades to a script.\n"
    "\n"
    "  -mNAME   the picture (default test.zq); its name part, cut to 8 bytes,\n"
    "           gets .zq\n"
    "  -oNAME   the script to append to (default test.mml)\n"
    "  -cN      channels: one rest per channel after each frame, or the\n"
    "           synchronised block's channel (default 6)\n"
    "  -G       write fades in the synchronised form\n"
    "  -?, -h   the program's own usage text\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "'/' works as a prefix like '-', letters in either case, the value right\n"
    "after the letter. Keys: 4 6 select a colour; 7 8 9 / 1 2 3 red, green, blue\n"
    "up / down; X snapshot; B W P fades; O store the original; M R load a picture\n"
    "or RGB palette; S save into the picture; U move the bar; ? help; Q quit.\n"
    "\n"
    "Environment: MORVENTA_VIDEO (window, headless), MORVENTA_SCALE,\n"
    "MORVENTA_FONT_DIR, MORVENTA_SCREENSHOT, MORVENTA_TEXT_DUMP,\n"
    "MORVENTA_CONSOLE_LOG, MORVENTA_DISPLAYER_TIMEOUT. See morventa(1).\n";

static const char HOST_VERSION_TEXT[] =
    "morventa " MORVENTA_VERSION "\n"
    LICENSE_NOTICE;

int main(int argc, char **argv) {
    int status;
    if (answer_help_or_version(argc, argv, HOST_HELP_TEXT, HOST_VERSION_TEXT, &status)) return status;
    keep_std_fds_open();
    dos_start();
    frontend_use_window_module();  // loaded when a window opens
    return app_main(argc, dos_args(argc, argv));
}
