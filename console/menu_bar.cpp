// The menu bar, the readout row and the strip.
#include "console/menu_bar.h"

int16_t menu_row = MENU_ROW_BOTTOM;
int16_t text_attr = 37;
unsigned char strip_image[STRIP_IMAGE_SIZE];

void draw_menu_bar(int row) { menu_row = static_cast<int16_t>(row); }
void show_readout(void) {}
void save_strip(int, int, int, int, const char *, void *) {}
void restore_strip(int, int, int, int, const char *, void *) {}
void fill_box(int, int, int, int, int, int) {}
