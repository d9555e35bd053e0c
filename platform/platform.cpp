// Process-wide set-up of the emulated machine.
#include "platform/platform.h"

void platform_start(void) {}
void platform_write_dumps(void) {}
