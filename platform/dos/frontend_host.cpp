// SPDX-License-Identifier: GPL-3.0-or-later
// The frontend seam's calls as the table handed to the window module at
// load (frontend.h): here, above both folders whose functions it names,
// the machine's side (platform/frontends/frontend.cpp) and the title and the
// dropped files (title.cpp, dropped_file.cpp).
#include "platform/dos/frontend_host.h"

#include "platform/frontends/frontend_choice.h"

const frontend_host DOS_FRONTEND_HOST = {
    FRONTEND_HOST_VERSION,     sizeof(frontend_host), frontend_screen_serials, frontend_compose,
    frontend_cursor,           frontend_glyph,        frontend_push_keys,      frontend_keys_waiting,
    frontend_drop_keys,        frontend_push_text,    frontend_drop_file,      frontend_title,
    frontend_pointer,          frontend_get_pointer_map, frontend_slot_at,     frontend_set_signal_wake,
    frontend_end_if_signalled,
};
