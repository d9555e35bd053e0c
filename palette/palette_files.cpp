// Picture and RGB palette files.
#include "palette/palette_files.h"

int load_zq_palette(char *) { return -1; }
int load_rgb_palette(const char *) { return -1; }
void save_zq_palette(void) {}

bool last_load_showed_picture(void) { return false; }
