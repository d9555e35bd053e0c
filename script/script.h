// The palette script: line kinds, appending, and the snapshot.
#pragma once
#include "palette/palette_store.h"

struct dos_file;

constexpr int PALETTE_FIELD_LEN = 48;  // green, red, blue digits per entry
constexpr int COMMENT_MAX = 80;

// The 48 digits of p, green, red, blue per palette number, and a NUL.
void palette_field(const Palette &p, char out[PALETTE_FIELD_LEN + 1]);
dos_file *open_script_for_append(const char *name);
void write_snapshot(const char *name);
