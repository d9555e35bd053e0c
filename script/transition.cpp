// Transitions: fades written into the script as frames.
#include "script/transition.h"

void write_transition(const char *, const char *, int) {}
