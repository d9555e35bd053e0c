// The picture name that the window title shows beside the program's name.
#pragma once

// Sets the name as the program holds it (Shift-JIS); null or "" clears it.
// The window frontend shows "<program> - <name>" from its next key wait on.
void frontend_set_title(const char *sjis_name);
// The name last set, as UTF-8; "" when none.
const char *frontend_title(void);
