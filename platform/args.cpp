// The host arguments as the program sees them.
#include "platform/platform.h"

char **platform_args(int, char **argv) { return argv; }
