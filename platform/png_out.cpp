// Writing RGB PNG files.
#include "platform/png_out.h"

bool write_png_rgb(const char *, const uint8_t *, int, int) { return false; }
