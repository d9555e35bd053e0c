// The palette script: appending and the snapshot.
#include "script/script.h"

void palette_field(const Palette &, char out[PALETTE_FIELD_LEN + 1]) { out[0] = 0; }
dos_file *open_script_for_append(const char *) { return nullptr; }
void write_snapshot(const char *) {}
