// Entry point of morventa: set up the emulated machine, then run the program.
#include "app/morventa.h"
#include "platform/frontend.h"
#include "platform/platform.h"
#include "platform/window/window.h"

int main(int argc, char **argv) {
    keep_std_fds_open();
    platform_start();
    frontend_register_window(&window_frontend);
    return morventa_main(argc, platform_args(argc, argv));
}
