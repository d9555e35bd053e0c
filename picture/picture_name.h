// SPDX-License-Identifier: GPL-3.0-or-later
// The name morventa and zq.exe look for when told of a picture: the last
// part of its path as a -m value (Shift-JIS, cut to 79 bytes), rebuilt as the
// editor's load rebuilds it (leading blanks, drive and folder dropped, the
// name part cut to 8 bytes, ".zq"), and named on the host again.
#pragma once
#include <string>

// "" when morventa and zq.exe, run in the picture's folder, look for the
// picture by its own name (ASCII case aside, as their look-up finds it);
// else one line, no line end, saying which name they look for instead, or
// that they cannot reach it.
std::string picture_name_note(const char *path);
