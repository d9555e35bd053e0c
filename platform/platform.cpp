// Process-wide set-up of the emulated machine.
#include "platform/platform.h"

void platform_start(void) {}
char **platform_args(int, char **argv) { return argv; }
void platform_write_dumps(void) {}
