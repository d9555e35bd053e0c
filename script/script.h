// The palette script: line kinds, appending, and the snapshot.
#pragma once
#include "palette/palette_store.h"

struct dos_file;

constexpr int PALETTE_FIELD_LEN = 48;  // green, red, blue digits per entry
constexpr int COMMENT_MAX = 80;
constexpr int FULL_PALETTE_LINE_LEN = 64;  // "G:FullPalette(", the field, ");"

// The 48 digits of p, green, red, blue per palette number, and a NUL.
void palette_field(const Palette &p, char out[PALETTE_FIELD_LEN + 1]);

// Opens the script for reading and writing in text mode, positioned where
// the next write appends: on a final Ctrl-Z, else after the last byte. A
// missing file is created empty; a file that exists but cannot be opened,
// or whose length or last byte cannot be read, is left alone (null). The
// caller closes the stream with close_script.
dos_file *open_script_for_append(const char *name);

// Closes a stream from open_script_for_append. When the close or any write
// failed, the file is cut back to its length before the append (a final
// Ctrl-Z that the append overwrote is put back), the user is told on the
// readout row, and false is returned.
bool close_script(dos_file *f, const char *name);

// Tells the user on the readout row that the script could not be opened,
// waits for a key and reprints the readout.
void script_open_failed(void);


void write_snapshot(const char *name);
