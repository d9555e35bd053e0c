// Console output and the key queue.
#include "platform/conio.h"

void con_write(const char *, size_t) {}
int con_printf(const char *, ...) { return 0; }
int getch(void) { return 13; }
void con_text_input(bool) {}
void key_push(const unsigned char *, size_t) {}
