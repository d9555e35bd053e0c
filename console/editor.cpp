// The editor's key loop and the help screen.
#include "console/editor.h"

int16_t sel_slot;

void run_editor(void) {}
void show_help(void) {}
