// Console operations and the two keyboard fields.
#include "console/console.h"

void con_clear(void) {}
void con_goto(int, int) {}
void con_set_attr(int) {}
void con_erase_eol(void) {}
void con_left(int) {}
int input_number(int) { return 0; }
int input_line(char *dest, int) { dest[0] = 0; return 0; }
