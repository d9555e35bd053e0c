// The palette model and its sending to the display.
#include "palette/palette_store.h"

Palette cur_palette;
Palette org_palette;
const int16_t slot_map[PALETTE_SIZE] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
const char hex_digit[PALETTE_SIZE][2] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                          "8", "9", "A", "B", "C", "D", "E", "F"};

void apply_palette(void) {}
void store_original(void) {}
