// Composition of the screen to RGB.
#include "platform/compose.h"

void compose_rgb24(uint8_t *) {}
void compose_xrgb32(uint32_t *, int) {}
uint32_t attr_rgb(int) { return 0xffffff; }

std::string text_dump_utf8(const text_plane &) { return std::string(); }
