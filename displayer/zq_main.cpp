// SPDX-License-Identifier: GPL-3.0-or-later
// zq.exe, the picture displayer. Run by morventa (MORVENTA_SCREEN_SHM set),
// it draws the picture into the running screen's graphics plane in shared
// memory and sets its registers; run by hand, it shows the picture on a
// screen of its own until a key (headless: it ends at once, leaving the
// screenshot to the end-of-process dumps).
//
// Exit status: 0 shown; 1 the picture cannot be read or is no ZQ picture;
// 2 usage; 3 the shared screen is missing or not a morventa screen;
// 4 the graphics screen cannot be started.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture/zq_format.h"
#include "platform/display/bgi.h"
#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "platform/frontends/frontend_choice.h"
#include "platform/process/help_version.h"
#include "platform/dos/start.h"
#include "platform/process/platform.h"
#include "platform/machine/screen.h"
#include "platform/dos/title.h"

static zq_picture picture;
static uint8_t file_bytes[ZQ_MAX_FILE_SIZE + 1];

// Reads and decodes the picture named by the DOS name; false with a reason.
static bool read_picture(const char *dos_name, std::string *error) {
    dos_file *f = dos_fopen(dos_name, "rb");
    if (!f) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    size_t n = dos_fread(file_bytes, 1, sizeof file_bytes, f);
    bool read_failed = dos_ferror(f) != 0;
    dos_fclose(f);
    if (read_failed) {
        *error = "cannot read the file";
        return false;
    }
    if (n > ZQ_MAX_FILE_SIZE) {
        *error = "the file is longer than any ZQ picture";
        return false;
    }
    return zq_decode(file_bytes, n, &picture, error);
}

// Draws the picture into the screen that the segment named shm holds.
static int show_in_shared_screen(const char *shm) {
    if (!*shm) {
        std::fprintf(stderr, "zq.exe: the running screen has no shared memory to draw into\n");
        return 3;
    }
    if (screen_attach_shm(shm) != 0) {
        std::fprintf(stderr, "zq.exe: the shared screen \"%s\" is missing or not a morventa screen\n", shm);
        return 3;
    }
    zq_draw(picture, pc98.gfx);
    screen_release();
    return 0;
}

// Shows the picture on a screen of its own; waits for a key unless headless.
static int show_standalone(void) {
    registerbgidriver(&PC98_DRIVER);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    int result = graphresult();
    if (result != grOk) {
        std::fprintf(stderr, "zq.exe: the graphics screen cannot be started: %s\n",
                     grapherrormsg(result));
        return 4;
    }
    zq_draw(picture, pc98.gfx);
    if (std::strcmp(active_frontend()->name, "headless") != 0) getch();
    return 0;
}

static const char HELP_TEXT[] =
    "Usage: zq.exe PICTURE.zq\n"
    "       zq.exe --help | --version\n"
    "\n"
    "Shows a ZQ picture. Run by morventa, it draws the picture into morventa's\n"
    "screen and sets its palette; run by hand, it shows the picture in a window\n"
    "of its own until a key (MORVENTA_VIDEO=headless: it ends at once, and\n"
    "MORVENTA_SCREENSHOT gets the screen).\n"
    "\n"
    "Exit status: 0 shown; 1 the picture cannot be read or is no ZQ picture;\n"
    "2 usage; 3 morventa's screen is missing; 4 no graphics screen.\n"
    "See zq.exe(1).\n";

static const char HOST_VERSION_TEXT[] =
    "zq.exe (morventa) " MORVENTA_VERSION "\n"
    LICENSE_NOTICE;

int main(int argc, char **argv) {
    // --help and --version, each as the sole argument: UTF-8 on standard output.
    int status;
    if (answer_help_or_version(argc, argv, HELP_TEXT, HOST_VERSION_TEXT, &status)) return status;
    keep_std_fds_open();
    const char *shm = std::getenv(GFX_SHM_ENV);
    if (!shm) {
        // By hand: the end-of-process dumps and the window belong to us.
        dos_start();
        frontend_use_window_module();  // loaded when a window opens
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: zq.exe PICTURE.zq (zq.exe --help for more)\n");
        return 2;
    }
    char **args = dos_args(argc, argv);
    std::string error;
    if (!read_picture(args[1], &error)) {
        std::fprintf(stderr, "zq.exe: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!shm) title_set(args[1]);
    return shm ? show_in_shared_screen(shm) : show_standalone();
}
