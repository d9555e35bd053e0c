// The program frame: settings, options, graphics start, usage and the run.
#include "app/morventa.h"

char zq_name[NAME_SIZE] = "test.zq";
char out_name[NAME_SIZE] = "test.mml";
int16_t channel_count = 6;
int16_t sync_mode = 0;

void init_graphics(void) {}
void show_usage(void) {}
void read_options(int, char **) {}
int morventa_main(int, char **) { return 0; }
