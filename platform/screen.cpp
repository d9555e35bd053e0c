// The emulated screen's state and the console byte-stream interpreter.
#include "platform/screen.h"

static gfx_block local_gfx;
gfx_block *gfx = &local_gfx;
text_plane text;
uint32_t text_serial;

int screen_init(void) { return 0; }
void screen_release(void) {}
const char *screen_shm_name(void) { return ""; }
void text_reset(text_plane *) {}
void con_feed(text_plane *, const uint8_t *, size_t) {}
