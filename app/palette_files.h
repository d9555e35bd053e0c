// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files (palette block at offset 3) and 48-byte RGB palette files.
#pragma once

int load_zq_palette(char *name);        // rebuilds name, runs the displayer, reads the palette
int load_rgb_palette(const char *name); // reads 48 bytes from offset 0
void save_zq_palette(void);             // the S command

// True when the displayer run by the last load_zq_palette ended with status
// 0, that is, a picture was drawn; the M command uses it to keep the strip
// holding the picture's rows.
bool last_load_showed_picture(void);
